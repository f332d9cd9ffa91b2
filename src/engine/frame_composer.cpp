/*
 * Builds each frame from a screen grab, the cursor and the overlay steps, painting straight into
 * the caller's canvas. ComposeFrame first brings the capture position up to date through
 * FollowWindow, then grabs, draws, blackens what the picture leaves uncovered, and only then adds
 * cursor and overlays, which may lie on the border. GrabAhead does the following and grabbing
 * early and leaves the result in FAhead for one ComposeFrame to use up. FGeometry and FCursor are
 * shared by these steps without a lock, so the calls must not overlap.
 */
#include "engine/frame_composer.h"

#include <algorithm>
#include <cstring>
#include <utility>

// The notified position starts at the given capture position, so a window that has not moved
// causes no call.
TFrameComposer::TFrameComposer(std::unique_ptr<IScreenGrabber> grabber,
                               std::unique_ptr<IWindowQueries> windows,
                               const TCaptureGeometry& geometry, bool captureCursor)
    : FGrabber(std::move(grabber)), FWindows(std::move(windows)), FGeometry(geometry),
      FCaptureCursor(captureCursor), FNotifiedLeft(geometry.CaptureLeft),
      FNotifiedTop(geometry.CaptureTop) {}

void TFrameComposer::SetCaptureMovedHandler(TCaptureMovedHandler handler) {
    FCaptureMoved = std::move(handler);
}

void TFrameComposer::SetWindowGoneHandler(TWindowGoneHandler handler) {
    FWindowGone = std::move(handler);
}

void TFrameComposer::AddOverlayStep(TOverlayStep step) {
    FOverlaySteps.push_back(std::move(step));
}

void TFrameComposer::FollowWindow() {
    TScreenRect rect;
    if (!FWindows || FGeometry.FollowWindowHandle == NoWindow)
        return;
    if (!FWindows->IsWindow(FGeometry.FollowWindowHandle)) {
        // Gone: the last place is grabbed until the owner stops, and it is told once.
        FGeometry.FollowWindowHandle = NoWindow;
        if (FWindowGone)
            FWindowGone();
        return;
    }
    if (!FWindows->WindowRect(FGeometry.FollowWindowHandle, rect))
        return;
    // Only the position is taken over: a resized window is still grabbed at the size the recording
    // started with.
    FGeometry.CaptureLeft = rect.Left;
    FGeometry.CaptureTop = rect.Top;
    if (rect.Left != FNotifiedLeft || rect.Top != FNotifiedTop) {
        FNotifiedLeft = rect.Left;
        FNotifiedTop = rect.Top;
        if (FCaptureMoved)
            FCaptureMoved(rect.Left, rect.Top);
    }
}

// `keep` must lie inside the canvas. An empty one blackens every row. With a canvas 640 wide and
// `keep` from 80 to 560, bytes 0 to 239 and 1680 to 1919 of a row are cleared.
void TFrameComposer::FillOutside(const TCanvasView& canvas, const TScreenRect& keep) {
    const size_t rowBytes = size_t(canvas.Width) * 3;
    for (int y = 0; y < canvas.Height; ++y) {
        uint8_t* row = canvas.Pixel(0, y);
        if (y < keep.Top || y >= keep.Top + keep.Height || keep.Width <= 0) {
            std::memset(row, 0, rowBytes);
            continue;
        }
        std::memset(row, 0, size_t(keep.Left) * 3);
        const size_t right = size_t(keep.Left + keep.Width) * 3;
        std::memset(row + right, 0, rowBytes - right);
    }
}

void TFrameComposer::GrabAhead() {
    // This can already call the handlers, so they must be set before.
    FollowWindow();
    const TCaptureGeometry& g = FGeometry;
    TAhead ahead;
    if (FGrabber) {
        ahead.Grabbed = FGrabber->Grab(
            {g.CaptureLeft, g.CaptureTop, g.CaptureWidth, g.CaptureHeight}, ahead.Image);
        ahead.Cursor = FCaptureCursor && FGrabber->GrabCursor(FCursor);
    }
    FAhead = ahead;
}

void TFrameComposer::ComposeFrame(const TCanvasView& canvas) {
    // Emptied before any return, so an early grab cannot turn up in a later frame.
    const std::optional<TAhead> ahead = std::exchange(FAhead, std::nullopt);
    if (!canvas.Data || canvas.Width <= 0 || canvas.Height <= 0)
        return;
    // Following again would move the capture position away from where the early picture was taken,
    // and the cursor would be placed wrongly on it.
    if (!ahead)
        FollowWindow();

    const TCaptureGeometry& g = FGeometry;
    TScreenRect picture{g.DrawLeft, g.DrawTop, g.DrawWidth, g.DrawHeight};
    // A picture that does not fit is not even grabbed; the sums are 64-bit so that large values
    // cannot overflow.
    const bool fits = picture.Left >= 0 && picture.Top >= 0 && picture.Width > 0 &&
                      picture.Height > 0 && int64_t(picture.Left) + picture.Width <= canvas.Width &&
                      int64_t(picture.Top) + picture.Height <= canvas.Height;
    TGrabbedImage image;
    const bool grabbed =
        fits && FGrabber &&
        (ahead ? (image = ahead->Image, ahead->Grabbed)
               : FGrabber->Grab({g.CaptureLeft, g.CaptureTop, g.CaptureWidth, g.CaptureHeight},
                                image));
    const bool drawn = grabbed && FScaler.Draw(image, canvas, picture);
    // Only what the picture does not cover needs clearing.
    FillOutside(canvas, drawn ? picture : TScreenRect{});

    if (FCaptureCursor && FGrabber && (ahead ? ahead->Cursor : FGrabber->GrabCursor(FCursor)))
        PaintCursor(canvas);
    for (const TOverlayStep& step : FOverlaySteps)
        step(canvas, picture);
}

void TFrameComposer::PaintCursor(const TCanvasView& canvas) {
    const TCaptureGeometry& g = FGeometry;
    if (g.CaptureWidth <= 0 || g.CaptureHeight <= 0)
        return;
    // The cursor's position is that of its hotspot, so the hotspot is taken off to get the image's
    // corner, relative to the capture. X 500, hotspot 4 and capture left 100 give 396; at half
    // size that becomes 198 plus DrawLeft.
    const int64_t dx = int64_t(FCursor.X) - FCursor.HotspotX - g.CaptureLeft;
    const int64_t dy = int64_t(FCursor.Y) - FCursor.HotspotY - g.CaptureTop;
    if (g.DrawWidth == g.CaptureWidth && g.DrawHeight == g.CaptureHeight) {
        FCursorPainter.Paint(FCursor, canvas, int(dx + g.DrawLeft), int(dy + g.DrawTop),
                             FCursor.Width, FCursor.Height);
        return;
    }
    // The cursor shrinks or grows with the picture.
    const int x = int(RoundedDivision(dx * g.DrawWidth, g.CaptureWidth) + g.DrawLeft);
    const int y = int(RoundedDivision(dy * g.DrawHeight, g.CaptureHeight) + g.DrawTop);
    const int width = int(RoundedDivision(int64_t(FCursor.Width) * g.DrawWidth, g.CaptureWidth));
    const int height =
        int(RoundedDivision(int64_t(FCursor.Height) * g.DrawHeight, g.CaptureHeight));
    FCursorPainter.Paint(FCursor, canvas, x, y, width, height);
}
