#pragma once

#include "platform/pointer_grab.h"

#include <QObject>
#include <memory>

// Last: Xlib's macros clash with Qt's names.
#include "platform/x11/x11_error_trap.h"
#include <X11/Xlib.h>

class QSocketNotifier;

// An active pointer grab on the root window over a display connection of its own (never the
// toolkit's). The connection's socket is watched by the event loop, so the program sleeps
// while the pointer rests. UI thread only.
class X11PointerGrab : public IPointerGrab {
public:
    // Opens the display named by DISPLAY.
    X11PointerGrab();
    ~X11PointerGrab() override;
    X11PointerGrab(const X11PointerGrab&) = delete;
    X11PointerGrab& operator=(const X11PointerGrab&) = delete;

    bool IsOpen() const { return FDisplay != nullptr; }

    bool Grab(TGrabCursor cursor) override;
    void Release() override;
    bool IsGrabbed() const override { return FGrabbed; }
    std::optional<QPoint> PointerPosition() override;
    void SetEventHandler(std::function<void(const TPointerEvent&)> handler) override;

private:
    // Hands every event Xlib has read to the handler.
    void Dispatch();
    // Xlib may read events while it waits for a reply; the socket then stays quiet, so they
    // are handed on from the event loop.
    void DispatchQueuedLater();

    Display* FDisplay = nullptr;
    std::unique_ptr<X11ErrorTrap> FTrap;
    Window FRoot = 0;
    Cursor FArrow = 0;
    Cursor FCross = 0;
    bool FGrabbed = false;
    std::unique_ptr<QObject> FContext; // owns the notifier; queued calls die with it
    QSocketNotifier* FNotifier = nullptr;
    std::function<void(const TPointerEvent&)> FHandler;
};
