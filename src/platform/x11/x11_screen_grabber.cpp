/*
 * Reads rectangles of the X root window, and the cursor picture, into memory as 32-bit pixels. A
 * grab measures the root again, clips the rectangle to it and reads the visible part, through a
 * shared memory segment while that works and through XGetImage otherwise. The result points
 * straight into the X image when the whole rectangle was visible in the right layout; otherwise it
 * is assembled in FBuffer over black. Either way the grabber owns the pixels, and they hold until
 * the next grab or its destruction. The error trap turns failed requests into return values, so it
 * is cleared before a request whose outcome matters.
 */
#include "platform/x11/x11_screen_grabber.h"

#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrandr.h>
#include <algorithm>
#include <cstring>
#include <sys/ipc.h>
#include <sys/shm.h>

namespace {
// Larger grabs are refused rather than risking size overflows.
constexpr int MaxGrabSide = 32768;

// Position of one color channel in a pixel value: how far it is shifted up and how many bits it
// has.
struct TChannel {
    int Shift = 0;
    int Bits = 0;
};

// Counts the zeros below the mask and then its run of ones: 0xf800 gives Shift 11 and Bits 5. An
// empty mask returns early, since the first loop would never end on it.
TChannel ChannelOf(unsigned long mask) {
    TChannel c;
    if (mask == 0)
        return c;
    while (!(mask & 1)) {
        mask >>= 1;
        ++c.Shift;
    }
    while (mask & 1) {
        mask >>= 1;
        ++c.Bits;
    }
    return c;
}

// Scales a channel to 8 bits. Narrow channels are stretched so that their maximum becomes 255:
// with 5 bits, 31 gives 255 and 16 gives 16 * 255 / 31 = 131. Wider ones lose their low bits: with
// 10 bits, 1023 >> 2 = 255.
uint8_t Extract(unsigned long pixel, const TChannel& c) {
    if (c.Bits == 0)
        return 0;
    const unsigned long value = (pixel >> c.Shift) & ((1ul << c.Bits) - 1);
    if (c.Bits >= 8)
        return uint8_t(value >> (c.Bits - 8));
    return uint8_t(value * 255 / ((1ul << c.Bits) - 1));
}

// Clips a rectangle to the screen, in 64 bits so that Left + Width cannot overflow. Left -100 with
// Width 300 becomes Left 0 with Width 200. The result is written last, so out may be the same
// object as a, as in PrimaryMonitor; it stays unchanged when nothing is visible.
bool Intersect(const TScreenRect& a, int screenWidth, int screenHeight, TScreenRect& out) {
    const int64_t left = std::max<int64_t>(a.Left, 0);
    const int64_t top = std::max<int64_t>(a.Top, 0);
    const int64_t right = std::min<int64_t>(int64_t(a.Left) + a.Width, screenWidth);
    const int64_t bottom = std::min<int64_t>(int64_t(a.Top) + a.Height, screenHeight);
    if (right <= left || bottom <= top)
        return false;
    out = {int(left), int(top), int(right - left), int(bottom - top)};
    return true;
}
} // namespace

X11ScreenGrabber::X11ScreenGrabber(const TScreenGrabberSettings& settings) {
    FDisplay = XOpenDisplay(nullptr);
    if (!FDisplay)
        return;
    FTrap = std::make_unique<X11ErrorTrap>(FDisplay);
    const int screen = DefaultScreen(FDisplay);
    FRoot = RootWindow(FDisplay, screen);
    FVisual = DefaultVisual(FDisplay, screen);
    FDepth = DefaultDepth(FDisplay, screen);
    FScreenWidth = DisplayWidth(FDisplay, screen);
    FScreenHeight = DisplayHeight(FDisplay, screen);
    RefreshScreenSize();

    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    // XFixes requests need the version handshake first.
    FHasXFixes = XFixesQueryExtension(FDisplay, &eventBase, &errorBase) &&
                 XFixesQueryVersion(FDisplay, &major, &minor) && major >= 1;
    // The monitor requests came with RandR 1.5; with an older one PrimaryMonitor gives the whole
    // root.
    FHasMonitors = XRRQueryExtension(FDisplay, &eventBase, &errorBase) &&
                   XRRQueryVersion(FDisplay, &major, &minor) &&
                   (major > 1 || (major == 1 && minor >= 5));
    // The extension being present does not prove that the server can attach our segments (it may
    // run on another machine); ReadPart finds that out and falls back.
    FShmUsable = settings.AllowSharedMemory && XShmQueryExtension(FDisplay);
    FTrap->Sync();
    FTrap->Clear();
}

X11ScreenGrabber::~X11ScreenGrabber() {
    if (!FDisplay)
        return;
    // Releasing the segment sends a request to the server, so it has to come before the display is
    // closed.
    ReleasePlainImage();
    ReleaseSharedMemory();
    XCloseDisplay(FDisplay);
    FTrap.reset();
}

// Asks the server for the root's present geometry, because DisplayWidth and DisplayHeight give
// what Xlib stored when it connected. On failure the last known size stays.
bool X11ScreenGrabber::RefreshScreenSize() {
    Window root = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    FTrap->Clear();
    if (!XGetGeometry(FDisplay, FRoot, &root, &x, &y, &width, &height, &border, &depth))
        return false;
    FScreenWidth = int(width);
    FScreenHeight = int(height);
    return true;
}

QSize X11ScreenGrabber::ScreenSize() {
    if (!FDisplay || !RefreshScreenSize())
        return {};
    return {FScreenWidth, FScreenHeight};
}

TScreenRect X11ScreenGrabber::PrimaryMonitor() {
    if (!FDisplay || !RefreshScreenSize())
        return {};
    const TScreenRect root{0, 0, FScreenWidth, FScreenHeight};
    if (!FHasMonitors)
        return root;
    int count = 0;
    FTrap->Clear();
    XRRMonitorInfo* monitors = XRRGetMonitors(FDisplay, FRoot, True, &count);
    if (!monitors)
        return root;
    TScreenRect chosen = root;
    bool found = false;
    for (int i = 0; i < count; ++i) {
        // A monitor that lies wholly off the root (a stale layout) is no screen to record.
        TScreenRect rect{monitors[i].x, monitors[i].y, monitors[i].width, monitors[i].height};
        if (!Intersect(rect, FScreenWidth, FScreenHeight, rect))
            continue;
        // The first visible monitor stands in until one marked primary turns up, which ends the
        // search.
        if (!found || monitors[i].primary) {
            chosen = rect;
            found = true;
            if (monitors[i].primary)
                break;
        }
    }
    XRRFreeMonitors(monitors);
    return chosen;
}

bool X11ScreenGrabber::Grab(const TScreenRect& rect, TGrabbedImage& image) {
    image = {};
    if (!FDisplay || rect.Width > MaxGrabSide || rect.Height > MaxGrabSide)
        return false;
    // An empty rectangle is a success with an empty image, not an error.
    if (rect.Width <= 0 || rect.Height <= 0)
        return true;

    TScreenRect part;
    XImage* source = nullptr;
    // The screen can change its size at any time (a monitor added, a new resolution); a failed
    // read may mean that it shrank in between: measure it again and retry once.
    for (int attempt = 0; attempt < 2 && !source; ++attempt) {
        if (!RefreshScreenSize())
            return false;
        if (!Intersect(rect, FScreenWidth, FScreenHeight, part))
            break;
        source = ReadPart(part);
    }
    const bool onScreen = source != nullptr;
    // Tells the two reasons for having no source apart: a rectangle wholly off the screen goes on
    // and comes out black, while a visible part that failed twice is an error.
    if (!onScreen && Intersect(rect, FScreenWidth, FScreenHeight, part))
        return false; // the visible part could not be read

    // No copy is needed when nothing was clipped and the pixels already have the output's layout;
    // the stride is then the X image's own.
    if (onScreen && part == rect && IsNativeLayout(source)) {
        image = {reinterpret_cast<const uint8_t*>(source->data), rect.Width, rect.Height,
                 source->bytes_per_line};
        return true;
    }
    // Zeros make everything outside the screen black. With rect.Left -100 and part.Left 0, the
    // visible part is copied in from column 100.
    FBuffer.assign(size_t(rect.Width) * rect.Height * 4, 0);
    if (onScreen)
        CopyIntoBuffer(source, part.Left - rect.Left, part.Top - rect.Top, rect.Width);
    image = {FBuffer.data(), rect.Width, rect.Height, rect.Width * 4};
    return true;
}

// Returns an image that the grabber keeps and frees, or null. A shared read that fails although
// the part still lies inside the screen turns shared memory off for the rest of this object's
// life.
XImage* X11ScreenGrabber::ReadPart(const TScreenRect& part) {
    if (FShmUsable) {
        if (XImage* image = ReadPartShared(part))
            return image;
        // Outside a shrunken screen the request fails for any method; only a failure
        // inside the screen says that shared memory does not work here.
        if (!RefreshScreenSize())
            return nullptr;
        TScreenRect inside;
        if (!Intersect(part, FScreenWidth, FScreenHeight, inside) || !(inside == part))
            return nullptr;
        FShmUsable = false;
        ReleaseSharedMemory();
    }
    ReleasePlainImage();
    FTrap->Clear();
    FPlainImage = XGetImage(FDisplay, FRoot, part.Left, part.Top, unsigned(part.Width),
                            unsigned(part.Height), AllPlanes, ZPixmap);
    if (!FPlainImage || FTrap->ErrorCode() != 0) {
        ReleasePlainImage();
        return nullptr;
    }
    return FPlainImage;
}

// Reuses the image while the size stays the same, so repeated grabs of one area allocate nothing.
XImage* X11ScreenGrabber::ReadPartShared(const TScreenRect& part) {
    if (!FShmImage || FShmImage->width != part.Width || FShmImage->height != part.Height) {
        if (FShmImage) {
            FShmImage->data = nullptr; // the segment is not the image's to free
            XDestroyImage(FShmImage);
            FShmImage = nullptr;
        }
        // Created without data, because the segment's size depends on the bytes_per_line Xlib
        // chooses. The image keeps the address of FShmInfo, which EnsureSharedSegment then fills
        // in place.
        FShmImage = XShmCreateImage(FDisplay, FVisual, unsigned(FDepth), ZPixmap, nullptr,
                                    &FShmInfo, unsigned(part.Width), unsigned(part.Height));
        if (!FShmImage)
            return nullptr;
        if (!EnsureSharedSegment(size_t(FShmImage->bytes_per_line) * size_t(part.Height))) {
            XDestroyImage(FShmImage);
            FShmImage = nullptr;
            return nullptr;
        }
    }
    FShmImage->data = FShmInfo.shmaddr;
    FTrap->Clear();
    if (!XShmGetImage(FDisplay, FRoot, FShmImage, part.Left, part.Top, AllPlanes) ||
        FTrap->ErrorCode() != 0)
        return nullptr;
    return FShmImage;
}

// The segment grows but does not shrink: at 4 bytes a pixel, one made for 1920 x 1080 (8294400
// bytes) also serves 1280 x 720 (3686400 bytes).
bool X11ScreenGrabber::EnsureSharedSegment(size_t bytes) {
    if (FShmSize >= bytes)
        return true;
    ReleaseSegment();
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0)
        return false;
    void* address = shmat(id, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) {
        shmctl(id, IPC_RMID, nullptr);
        return false;
    }
    FShmInfo.shmid = id;
    FShmInfo.shmaddr = static_cast<char*>(address);
    FShmInfo.readOnly = False;
    FTrap->Clear();
    // XShmAttach only queues the request; Sync waits until the server has carried it out, which
    // both reveals a refusal and lets the segment's name be removed next.
    const bool attached = XShmAttach(FDisplay, &FShmInfo) && FTrap->Sync() == 0;
    // Once the server holds it (or has refused it) the segment needs no name: it goes away
    // with the last user even if this process dies.
    shmctl(id, IPC_RMID, nullptr);
    if (!attached) {
        shmdt(address);
        FShmInfo = {};
        return false;
    }
    // Set only after a successful attach: a size above zero is what tells ReleaseSegment that
    // there is something to detach.
    FShmSize = bytes;
    return true;
}

void X11ScreenGrabber::ReleaseSharedMemory() {
    if (FShmImage) {
        FShmImage->data = nullptr;
        XDestroyImage(FShmImage);
        FShmImage = nullptr;
    }
    ReleaseSegment();
}

void X11ScreenGrabber::ReleaseSegment() {
    if (FShmSize > 0) {
        XShmDetach(FDisplay, &FShmInfo);
        FTrap->Sync();
        shmdt(FShmInfo.shmaddr);
        FShmInfo = {};
        FShmSize = 0;
    }
}

void X11ScreenGrabber::ReleasePlainImage() {
    if (FPlainImage) {
        XDestroyImage(FPlainImage);
        FPlainImage = nullptr;
    }
}

// True when the bytes in memory run blue, green, red, unused, the order CopyIntoBuffer writes for
// other layouts.
bool X11ScreenGrabber::IsNativeLayout(const XImage* image) {
    return image->bits_per_pixel == 32 && image->byte_order == LSBFirst &&
           image->red_mask == 0xff0000 && image->green_mask == 0xff00 && image->blue_mask == 0xff;
}

// Copies the source to column x and row y of FBuffer. There is no bounds check: the caller must
// have sized the buffer so that the source fits there, which clipping to rect ensures in Grab.
void X11ScreenGrabber::CopyIntoBuffer(XImage* source, int x, int y, int bufferWidth) {
    const size_t stride = size_t(bufferWidth) * 4;
    uint8_t* origin = FBuffer.data() + size_t(y) * stride + size_t(x) * 4;
    if (IsNativeLayout(source)) {
        for (int row = 0; row < source->height; ++row)
            std::memcpy(origin + size_t(row) * stride,
                        source->data + size_t(row) * source->bytes_per_line,
                        size_t(source->width) * 4);
        return;
    }
    // Other depths and byte orders: slow but general.
    const TChannel red = ChannelOf(source->red_mask);
    const TChannel green = ChannelOf(source->green_mask);
    const TChannel blue = ChannelOf(source->blue_mask);
    for (int row = 0; row < source->height; ++row) {
        uint8_t* out = origin + size_t(row) * stride;
        for (int col = 0; col < source->width; ++col, out += 4) {
            const unsigned long pixel = XGetPixel(source, col, row);
            out[0] = Extract(pixel, blue);
            out[1] = Extract(pixel, green);
            out[2] = Extract(pixel, red);
            out[3] = 0;
        }
    }
}

bool X11ScreenGrabber::GrabCursor(TCursorImage& cursor) {
    if (!FDisplay || !FHasXFixes)
        return false;
    FTrap->Clear();
    XFixesCursorImage* image = XFixesGetCursorImage(FDisplay);
    if (!image)
        return false;
    // XFixes reports the pointer's place, not the picture's corner: with X 500 and HotspotX 4 the
    // picture begins at column 496.
    cursor.Width = image->width;
    cursor.Height = image->height;
    cursor.HotspotX = image->xhot;
    cursor.HotspotY = image->yhot;
    cursor.X = image->x;
    cursor.Y = image->y;
    cursor.Serial = image->cursor_serial;
    const size_t count = size_t(image->width) * image->height;
    cursor.Pixels.resize(count);
    // The server sends 32-bit values in unsigned longs, which may carry sign-extended bits.
    for (size_t i = 0; i < count; ++i)
        cursor.Pixels[i] = uint32_t(image->pixels[i] & 0xffffffffu);
    XFree(image);
    return true;
}
