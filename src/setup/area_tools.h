#pragma once

#include "platform/pointer_grab.h"
#include "platform/window_queries.h"

#include <QPointer>
#include <QWidget>

// What the area frame, the area selection and the window picking share. UI thread only.

// The traits of the tools' windows: no border or caption, no taskbar button, above other
// windows, never activated (a click on one leaves the focus where it is), not managed by a
// window manager.
void ApplyToolWindowTraits(QWidget* window);

// Whether a native window belongs to one of the program's own widgets.
bool IsOwnWindow(TWindowHandle handle);
// Marks every top-level window of the program that has a native window, so that `windows`'
// WindowAtPoint looks through it. Nothing on platforms without native X windows.
void MarkOwnWindowsAsOverlays(IWindowQueries& windows);

// Takes the pointer; a refusal is retried for about a second (another program may hold it
// for a moment, e.g. a menu closing), waiting in the event loop between the attempts.
bool GrabPointerWithRetries(IPointerGrab& grab, TGrabCursor cursor);

// The warning shown when the pointer could not be taken.
void ReportPointerRefused();

// Hides the dialog and the main window while a tool runs and brings them back afterwards
// (the dialog to the front). A modal dialog keeps running: only its native window is hidden.
class THiddenWindows {
public:
    THiddenWindows(QWidget* dialog, QWidget* mainWindow);
    ~THiddenWindows();
    THiddenWindows(const THiddenWindows&) = delete;
    THiddenWindows& operator=(const THiddenWindows&) = delete;

    // Shows them again now (once).
    void Restore();

private:
    QPointer<QWidget> FDialog;
    QPointer<QWidget> FMainWindow;
    bool FDialogHidden = false;
    bool FMainHidden = false;
    bool FRestored = false;
};
