#pragma once

#include "setup/launch_shell.h"

// The main window as the launch's shell: it owns the dialogs, hides for the recording, keeps
// the hotkey texts in force and guards the disk space. UI thread only.
class TMainWindowLaunchShell : public ILaunchShell {
public:
    QWidget* MainWindow() override;
    void HideMainWindow() override;
    QString& PauseHotkeyStr() override;
    QString& StopHotkeyStr() override;
    void CheckDiskSpace() override;
    bool CanOpenSettings() override;
    void OpenSettings(QWidget* owner) override;
};

// Installs the main window as the launch's shell (null-safe to call again). UI thread only.
void ConnectLaunchToMainWindow();
// Removes it before the main window goes. UI thread only.
void DisconnectLaunchFromMainWindow();
