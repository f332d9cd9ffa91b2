#pragma once

#include "setup/launch_shell.h"

class TFmMain;

// The main window as the launch's shell: it owns the dialogs, hides for the recording, keeps
// the hotkey texts in force and guards the disk space. The main window installs it while it
// lives. UI thread only.
class TMainWindowLaunchShell : public ILaunchShell {
public:
    explicit TMainWindowLaunchShell(TFmMain& main) : FMain(main) {}

    QWidget* MainWindow() override;
    void HideMainWindow() override;
    QString& PauseHotkeyStr() override;
    QString& StopHotkeyStr() override;
    void CheckDiskSpace() override;
    bool CanOpenSettings() override;
    void OpenSettings(QWidget* owner) override;

private:
    TFmMain& FMain;
};
