/*
 * Forwards the launch's requests to the main window it was built with and keeps no state of its
 * own.
 */
#include "app/main_window_launch_shell.h"

#include "app/fm_main.h"
#include "options/runtime_values.h"
#include "settings/fm_video_settings.h"

QWidget* TMainWindowLaunchShell::MainWindow() {
    return &FMain;
}

void TMainWindowLaunchShell::HideMainWindow() {
    FMain.hide();
}

// The caller gets a reference, so an assignment changes the main window's text directly.
QString& TMainWindowLaunchShell::PauseHotkeyStr() {
    return FMain.PauseHotkeyStr;
}

QString& TMainWindowLaunchShell::StopHotkeyStr() {
    return FMain.StopHotkeyStr;
}

void TMainWindowLaunchShell::CheckDiskSpace() {
    FMain.CheckDiskSpace();
}

bool TMainWindowLaunchShell::CanOpenSettings() {
    return true;
}

void TMainWindowLaunchShell::OpenSettings(QWidget* owner) {
    ShowVideoSettingsDialog(owner, FMain.Settings(), Runtime());
}
