#pragma once

#include <QPoint>
#include <functional>
#include <memory>
#include <optional>

// What the pointer did while it was taken; positions in screen pixels.
struct TPointerEvent {
    enum TKind { Press, Release, Motion };
    TKind Kind = Motion;
    QPoint Position;
    int Button = 0; // 1 left, 2 middle, 3 right, ... (0 for motion)
};

// The cursor shown while the pointer is taken.
enum class TGrabCursor { Arrow, Cross };

// Takes the pointer for the whole screen, so that presses, releases and motion anywhere reach
// the program and no window (none is clicked or activated). It waits for the display's events
// in the UI thread's event loop, never by polling. UI thread only.
class IPointerGrab {
public:
    virtual ~IPointerGrab() = default;

    // Takes the pointer and shows `cursor`. False when the display refuses (another program
    // holds the pointer, e.g. an open menu) or is lost; nothing is taken then.
    virtual bool Grab(TGrabCursor cursor) = 0;
    // Gives the pointer back; harmless when it is not held.
    virtual void Release() = 0;
    virtual bool IsGrabbed() const = 0;
    // Where the pointer is now; nothing when the display is lost.
    virtual std::optional<QPoint> PointerPosition() = 0;
    // Receives every event while the pointer is held, from the event loop.
    virtual void SetEventHandler(std::function<void(const TPointerEvent&)> handler) = 0;
};

using TPointerGrabFactory = std::function<std::unique_ptr<IPointerGrab>()>;

// A pointer grab of the platform services (platform_services.h); nullptr when no display
// opens. UI thread only.
std::unique_ptr<IPointerGrab> CreatePointerGrab();
