#pragma once

#include <X11/Xlib.h>

// Catches every protocol error of one display connection so that a failing request (a window
// that has gone, an image outside the screen) is a result, never Xlib's default handler that
// ends the process.
// Created and used on the thread that uses the display; the hooks run inside Xlib calls.
class X11ErrorTrap {
public:
    explicit X11ErrorTrap(Display* display);
    ~X11ErrorTrap();
    X11ErrorTrap(const X11ErrorTrap&) = delete;
    X11ErrorTrap& operator=(const X11ErrorTrap&) = delete;

    // Forgets the errors seen so far.
    void Clear() { FErrorCode = 0; }
    // Waits until the server has handled every request sent so far; the first error code seen
    // since the last Clear (Success = 0 when none).
    int Sync();
    // The first error code seen since the last Clear, without a round trip.
    int ErrorCode() const { return FErrorCode; }

private:
    friend struct X11ErrorTrapHooks;

    Display* FDisplay;
    int FErrorCode = 0;
};
