#pragma once

#include <QString>

// What the recording toolbar needs of the program around it (the main window, its tray menu
// and hotkeys, the area frame), without knowing those windows. The application implements it.
// UI thread only.
class IToolBarShell {
public:
    virtual ~IToolBarShell() = default;

    // Shows the main window and brings it to the foreground.
    virtual void ShowMainWindow() = 0;
    // The tray menu's Resume, Pause and Stop take these enabled states.
    virtual void MirrorTrayItems(bool resumeEnabled, bool pauseEnabled, bool stopEnabled) = 0;
    // Releases the pause and stop hotkeys of a full-screen recording.
    virtual void ReleaseHotkeys() = 0;
    // Hides the area frame when it is shown.
    virtual void HideAreaFrame() = 0;
    // Reports the end of a recording that did not fail to the main window (posted, so that the
    // completion window opens from the main window's own event).
    virtual void PostRecordingCompleted() = 0;
    // A modal warning box titled "Marowen" with an OK button.
    virtual void ShowError(const QString& text) = 0;
};
