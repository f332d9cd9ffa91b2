// Qt first: Xlib's macros clash with its names.
#include <QSocketNotifier>
#include <QTimer>

#include "platform/x11/x11_pointer_grab.h"

#include <X11/cursorfont.h>

X11PointerGrab::X11PointerGrab() {
    FDisplay = XOpenDisplay(nullptr);
    if (!FDisplay)
        return;
    FTrap = std::make_unique<X11ErrorTrap>(FDisplay);
    FRoot = DefaultRootWindow(FDisplay);
    FArrow = XCreateFontCursor(FDisplay, XC_left_ptr);
    FCross = XCreateFontCursor(FDisplay, XC_crosshair);
    FContext = std::make_unique<QObject>();
    FNotifier =
        new QSocketNotifier(ConnectionNumber(FDisplay), QSocketNotifier::Read, FContext.get());
    QObject::connect(FNotifier, &QSocketNotifier::activated, FContext.get(),
                     [this] { Dispatch(); });
    // Waits for the server's answer to the cursor requests, so that an error from them is cleared
    // here and not left for a later check.
    FTrap->Sync();
    FTrap->Clear();
}

X11PointerGrab::~X11PointerGrab() {
    if (!FDisplay)
        return;
    Release();
    FContext.reset(); // the notifier first: it watches the connection's socket
    XFreeCursor(FDisplay, FArrow);
    XFreeCursor(FDisplay, FCross);
    XCloseDisplay(FDisplay);
    // Closing the display still sends the cursor frees and reads what comes back, so the trap has
    // to outlive the connection.
    FTrap.reset();
}

bool X11PointerGrab::Grab(TGrabCursor cursor) {
    if (!FDisplay)
        return false;
    // A grab already held stays as it is, including its cursor shape, even when the other cursor
    // is asked for.
    if (FGrabbed)
        return true;
    FTrap->Clear();
    const int status = XGrabPointer(FDisplay, FRoot, False,
                                    ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                                    GrabModeAsync, GrabModeAsync, None,
                                    cursor == TGrabCursor::Cross ? FCross : FArrow, CurrentTime);
    // XGrabPointer waits for its reply, so the status and any error are known here without a
    // further round trip. Another client holding the pointer shows up as a status other than
    // GrabSuccess, not as a protocol error.
    FGrabbed = status == GrabSuccess && FTrap->ErrorCode() == 0;
    DispatchQueuedLater();
    return FGrabbed;
}

void X11PointerGrab::Release() {
    if (!FDisplay || !FGrabbed)
        return;
    // Cleared before the requests below, so a second Release, such as the destructor's after an
    // explicit one, returns at once.
    FGrabbed = false;
    XUngrabPointer(FDisplay, CurrentTime);
    FTrap->Sync(); // given back before anything else happens on the screen
    // Events still queued belong to the grab that ended.
    while (XPending(FDisplay) > 0) {
        XEvent event;
        XNextEvent(FDisplay, &event);
    }
}

std::optional<QPoint> X11PointerGrab::PointerPosition() {
    if (!FDisplay)
        return std::nullopt;
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned mask = 0;
    FTrap->Clear();
    // Also false when the pointer is on another screen of the display than this root; the
    // coordinates then say nothing.
    const bool ok = XQueryPointer(FDisplay, FRoot, &root, &child, &rootX, &rootY, &x, &y, &mask);
    DispatchQueuedLater();
    if (!ok || FTrap->ErrorCode() != 0)
        return std::nullopt;
    return QPoint(rootX, rootY);
}

void X11PointerGrab::SetEventHandler(std::function<void(const TPointerEvent&)> handler) {
    FHandler = std::move(handler);
}

void X11PointerGrab::DispatchQueuedLater() {
    // QueuedAlready counts what Xlib holds in memory without touching the socket. The timer has
    // FContext as its context, so a call still waiting is dropped when the destructor resets it.
    if (XEventsQueued(FDisplay, QueuedAlready) > 0)
        QTimer::singleShot(0, FContext.get(), [this] { Dispatch(); });
}

void X11PointerGrab::Dispatch() {
    while (XPending(FDisplay) > 0) {
        XEvent event;
        XNextEvent(FDisplay, &event);
        // Events are taken off the queue even when nobody wants them; left unread, they would keep
        // the socket readable and wake the notifier again and again.
        if (!FGrabbed || !FHandler)
            continue;
        TPointerEvent out;
        switch (event.type) {
        case ButtonPress:
        case ButtonRelease:
            out.Kind = event.type == ButtonPress ? TPointerEvent::Press : TPointerEvent::Release;
            out.Position = QPoint(event.xbutton.x_root, event.xbutton.y_root);
            out.Button = int(event.xbutton.button);
            break;
        case MotionNotify:
            out.Kind = TPointerEvent::Motion;
            out.Position = QPoint(event.xmotion.x_root, event.xmotion.y_root);
            break;
        default:
            continue;
        }
        // The handler may release the grab or destroy this object's user; copy it first.
        const auto handler = FHandler;
        handler(out);
        // A handler that called Release has ended the grab and emptied the queue, so there is
        // nothing left to hand on.
        if (!FDisplay || !FGrabbed)
            break;
    }
}
