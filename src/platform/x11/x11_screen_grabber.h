#pragma once

#include "platform/screen_grabber.h"
#include "platform/x11/x11_error_trap.h"

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <memory>
#include <vector>

// Screen and cursor over a display connection of its own (never the toolkit's; the window
// tree is X11WindowQueries', on another connection). Grabs go through one shared-memory image
// that is reused while the grabbed size stays the same; without the shared-memory extension
// (or when the server cannot attach the segment, as over a network) they use plain image
// requests.
// One thread at a time, as IScreenGrabber says.
class X11ScreenGrabber : public IScreenGrabber {
public:
    // Opens the display named by DISPLAY.
    explicit X11ScreenGrabber(const TScreenGrabberSettings& settings = {});
    ~X11ScreenGrabber() override;
    X11ScreenGrabber(const X11ScreenGrabber&) = delete;
    X11ScreenGrabber& operator=(const X11ScreenGrabber&) = delete;

    bool IsOpen() const { return FDisplay != nullptr; }

    QSize ScreenSize() override;
    TScreenRect PrimaryMonitor() override;
    bool Grab(const TScreenRect& rect, TGrabbedImage& image) override;
    bool UsesSharedMemory() const override { return FShmUsable; }
    bool GrabCursor(TCursorImage& cursor) override;

private:
    bool RefreshScreenSize();
    // Reads the on-screen rectangle `part` into an image of its size: the reused shared
    // memory image or a fresh plain one. nullptr on failure.
    XImage* ReadPart(const TScreenRect& part);
    XImage* ReadPartShared(const TScreenRect& part);
    bool EnsureSharedSegment(size_t bytes);
    void ReleaseSharedMemory(); // the image header and the segment
    void ReleaseSegment();
    void ReleasePlainImage();
    // Whether the image's pixels are already blue, green, red, unused bytes.
    static bool IsNativeLayout(const XImage* image);
    // Copies `source` into the output buffer (bufferWidth pixels wide) at (x, y), converting
    // the pixel layout.
    void CopyIntoBuffer(XImage* source, int x, int y, int bufferWidth);

    Display* FDisplay = nullptr;
    std::unique_ptr<X11ErrorTrap> FTrap;
    Window FRoot = 0;
    Visual* FVisual = nullptr;
    int FDepth = 0;
    int FScreenWidth = 0;
    int FScreenHeight = 0;
    bool FHasXFixes = false;
    bool FHasMonitors = false; // RandR 1.5 monitor objects

    bool FShmUsable = false;
    XShmSegmentInfo FShmInfo{};
    size_t FShmSize = 0;         // bytes of the attached segment, 0 when none
    XImage* FShmImage = nullptr; // header over the segment for the current part size
    XImage* FPlainImage = nullptr;
    std::vector<uint8_t> FBuffer; // the returned picture when it is not an image's own memory
};
