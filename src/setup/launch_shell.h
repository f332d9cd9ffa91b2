#pragma once

#include <QString>

class QWidget;

// What the launch of a recording needs of the main window, without knowing it. The main window
// hands its implementation to its launches (record_setup.h). UI thread only.
class ILaunchShell {
public:
    virtual ~ILaunchShell() = default;

    // The owner of the record-mode dialogs and of the launch's messages.
    virtual QWidget* MainWindow() = 0;
    virtual void HideMainWindow() = 0;
    // The hotkey texts in force (the main window's PauseHotkeyStr and StopHotkeyStr).
    virtual QString& PauseHotkeyStr() = 0;
    virtual QString& StopHotkeyStr() = 0;
    // The disk-space guard before a recording; it may change the store folder.
    virtual void CheckDiskSpace() = 0;
    // Whether the settings dialog can be opened at all (the More buttons are disabled if not).
    virtual bool CanOpenSettings() = 0;
    // Creates the settings dialog owned by `owner`, applies the texts, shows it modally and
    // destroys it.
    virtual void OpenSettings(QWidget* owner) = 0;
};
