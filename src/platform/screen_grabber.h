#pragma once

#include "platform/screen_types.h"

#include <QSize>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// A grabbed picture: 4 bytes per pixel in blue, green, red, unused order, top row first.
// It belongs to the grabber and stays valid until its next Grab or its destruction.
struct TGrabbedImage {
    const uint8_t* Data = nullptr;
    int Width = 0;
    int Height = 0;
    int BytesPerLine = 0;
};

// The mouse cursor as the screen shows it.
struct TCursorImage {
    int Width = 0;
    int Height = 0;
    int HotspotX = 0;
    int HotspotY = 0;
    int X = 0; // pointer position on the screen; the image's top-left lies at X - HotspotX
    int Y = 0;
    uint64_t Serial = 0; // the same serial means the same shape
    // 0xAARRGGBB row by row, colours premultiplied by alpha.
    std::vector<uint32_t> Pixels;
};

struct TScreenGrabberSettings {
    // Off: always read the screen through the plain image request.
    bool AllowSharedMemory = true;
    // The per-user state file (key-value, INI format) where a screen-cast grabber keeps the
    // desktop's permission to record; empty: nothing is kept and the desktop asks each time.
    QString StateFile = QString();
};

// What a recording asks of the screen before its first frame.
struct TCaptureStart {
    bool Window = false; // a single window rather than the screen
    bool Cursor = true;  // the pointer in the picture
};

// Reads the screen and the cursor through a display connection of its own; questions about
// windows are IWindowQueries' (window_queries.h).
// Not thread-safe: one thread at a time may use an instance (it may be created on another).
class IScreenGrabber {
public:
    virtual ~IScreenGrabber() = default;

    // Size of the whole screen (the root window); an empty size when the display is lost.
    virtual QSize ScreenSize() = 0;
    // The primary monitor of the desktop's monitor layout in root-window pixels (the one
    // marked primary, else the first); the whole root window when the layout names none; an
    // empty rectangle when the display is lost. This default knows no monitors.
    virtual TScreenRect PrimaryMonitor();
    // Grabs `rect`; parts outside the screen are black. False when the display fails
    // (the image is then left empty).
    virtual bool Grab(const TScreenRect& rect, TGrabbedImage& image) = 0;
    // Whether grabs currently go through shared memory.
    virtual bool UsesSharedMemory() const = 0;
    // The current cursor image with its hotspot and position; false when it cannot be read.
    virtual bool GrabCursor(TCursorImage& cursor) = 0;

    // Whether pictures come from a screen-cast session that StartCapture opens (the desktop
    // may ask the user; ScreenSize and PrimaryMonitor are known after it); false: the screen
    // is read directly and StartCapture has nothing to do.
    virtual bool IsScreenCast() const { return false; }
    // Opens what the recording's grabs read, before the first Grab; blocks while the desktop
    // asks the user. False with a sentence for the user in `error` when it cannot (refused,
    // cancelled, no screen-cast service). Grabs may then follow, on any one thread.
    virtual bool StartCapture(const TCaptureStart& what, QString& error);
    // Any thread, also while StartCapture runs on another: that StartCapture, or the next,
    // returns false at once and the desktop's question is withdrawn.
    virtual void CancelCapture() {}
};

using TScreenGrabberFactory =
    std::function<std::unique_ptr<IScreenGrabber>(const TScreenGrabberSettings&)>;

// A grabber of the platform (or of the factory a test installed, platform_services.h);
// nullptr when no display opens. Any thread.
std::unique_ptr<IScreenGrabber> CreateScreenGrabber(const TScreenGrabberSettings& settings = {});

// The screen that full-screen recordings record and that the program's windows are placed,
// snapped and clamped on: the primary monitor, in root-window pixels, through a grabber of the
// platform. Empty when no display opens. Any thread.
TScreenRect PrimaryScreenRect();
