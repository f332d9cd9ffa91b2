#include "app/main_window_launch_shell.h"

#include "app/fm_main.h"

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

// The settings dialog is not part of this build yet.
bool TMainWindowLaunchShell::CanOpenSettings() {
    return false;
}

void TMainWindowLaunchShell::OpenSettings(QWidget*) {}

void ConnectLaunchToMainWindow() {
    static TMainWindowLaunchShell shell;
    SetLaunchShell(&shell);
}

void DisconnectLaunchFromMainWindow() {
    SetLaunchShell(nullptr);
}
