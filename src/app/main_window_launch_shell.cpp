#include "app/main_window_launch_shell.h"

#include "app/fm_main.h"
#include "settings/fm_video_settings.h"

namespace {
QString g_noHotkey;
} // namespace

QWidget* TMainWindowLaunchShell::MainWindow() {
    return FmMain;
}

void TMainWindowLaunchShell::HideMainWindow() {
    if (FmMain)
        FmMain->hide();
}

QString& TMainWindowLaunchShell::PauseHotkeyStr() {
    return FmMain ? FmMain->PauseHotkeyStr : g_noHotkey;
}

QString& TMainWindowLaunchShell::StopHotkeyStr() {
    return FmMain ? FmMain->StopHotkeyStr : g_noHotkey;
}

void TMainWindowLaunchShell::CheckDiskSpace() {
    if (FmMain)
        FmMain->CheckDiskSpace();
}

bool TMainWindowLaunchShell::CanOpenSettings() {
    return true;
}

void TMainWindowLaunchShell::OpenSettings(QWidget* owner) {
    ShowVideoSettingsDialog(owner);
}

void ConnectLaunchToMainWindow() {
    static TMainWindowLaunchShell shell;
    SetLaunchShell(&shell);
}

void DisconnectLaunchFromMainWindow() {
    SetLaunchShell(nullptr);
}
