#pragma once

#include "platform/screen_grabber.h"

#include <QRect>
#include <string>
#include <vector>

// A window of "another program": made over a display connection of its own, so that it is
// none of the test program's widgets. It counts the presses and releases it receives.
class TForeignWindow {
public:
    // `managed`: a window manager may take and decorate it; otherwise it lies where it is put.
    explicit TForeignWindow(const QRect& geometry, unsigned long rgb, bool managed = false);
    ~TForeignWindow();
    TForeignWindow(const TForeignWindow&) = delete;
    TForeignWindow& operator=(const TForeignWindow&) = delete;

    bool IsOpen() const { return FDisplay != nullptr; }
    TWindowHandle Handle() const { return TWindowHandle(FWindow); }
    // A native child window at `rect` (relative to the window).
    TWindowHandle AddChild(const QRect& rect, unsigned long rgb);
    // Marks a window as a window manager marks its clients.
    void SetWmState(TWindowHandle window);
    // Shows the window and its children on top and waits until the server has done it.
    void Show();
    TWindowHandle Root() const;
    // Whether a window manager has taken the window (it carries WM_STATE).
    bool IsManaged();
    // The deepest window at a screen point as the server sees it, no window skipped.
    TWindowHandle DeepestWindowAt(int x, int y);
    // Presses and releases received so far by the window and its children.
    int ClicksReceived();

private:
    struct _XDisplay* FDisplay = nullptr;
    unsigned long FWindow = 0;
    int FClicks = 0;
};

// Runs xdotool with `args` and waits for it; false when it fails. Any thread.
bool Xdo(const std::vector<std::string>& args);

// CPU time used by this process so far, in seconds. Any thread.
double ProcessCpuSeconds();

// Holds the pointer from another display connection, as another program's open menu does.
class TOtherProgramGrab {
public:
    TOtherProgramGrab();
    ~TOtherProgramGrab();
    bool Take();
    void Give();

private:
    struct _XDisplay* FDisplay = nullptr;
};
