#pragma once

#include "engine/canvas_view.h"
#include "engine/capture_geometry.h"
#include "engine/cursor_painter.h"
#include "engine/picture_scaler.h"
#include "platform/screen_grabber.h"
#include "platform/window_queries.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Paints one frame of a screen recording: black, the grabbed capture rectangle at the picture
// rectangle (scaled when the sizes differ), the mouse cursor, then the overlay steps (the
// image and the text watermark) in the order they were added. In window mode the capture
// position follows the window while it exists; the capture size stays.
class TFrameComposer {
public:
    // Draws over a finished frame; `picture` is where the grab was drawn.
    using TOverlayStep = std::function<void(const TCanvasView& canvas, const TScreenRect& picture)>;
    // Called on the encoder thread when the followed window has moved, with the new capture
    // position. It must not block: hand the work (moving the record border) to the UI thread.
    using TCaptureMovedHandler = std::function<void(int captureLeft, int captureTop)>;
    // Called once on the encoder thread when the followed window no longer exists; likewise
    // it must not block.
    using TWindowGoneHandler = std::function<void()>;

    // Any thread, before the first frame. Without a grabber the pictures stay black; without
    // `windows` (needed only when the geometry follows a window) the capture stays in place.
    TFrameComposer(std::unique_ptr<IScreenGrabber> grabber, std::unique_ptr<IWindowQueries> windows,
                   const TCaptureGeometry& geometry, bool captureCursor);

    // Any thread, before the first frame.
    void SetCaptureMovedHandler(TCaptureMovedHandler handler);
    void SetWindowGoneHandler(TWindowGoneHandler handler);
    void AddOverlayStep(TOverlayStep step);

    // Any thread, before the first frame: grabs the first frame's picture and cursor now, at
    // the recording's start, while the encoder is still being set up. The first ComposeFrame
    // paints them instead of grabbing.
    void GrabAhead();

    // Encoder thread: paints the whole canvas (normally FrameWidth by FrameHeight; a picture
    // rectangle that does not fit a smaller canvas is left black).
    void ComposeFrame(const TCanvasView& canvas);

    // Encoder thread, or any thread once the recording has ended: the geometry with the
    // capture position as last followed.
    const TCaptureGeometry& Geometry() const { return FGeometry; }

private:
    void FollowWindow();
    void FillOutside(const TCanvasView& canvas, const TScreenRect& keep);
    void PaintCursor(const TCanvasView& canvas); // FCursor, as last read

    std::unique_ptr<IScreenGrabber> FGrabber;
    std::unique_ptr<IWindowQueries> FWindows; // for the followed window
    TCaptureGeometry FGeometry;
    bool FCaptureCursor;
    TCaptureMovedHandler FCaptureMoved;
    TWindowGoneHandler FWindowGone;
    std::vector<TOverlayStep> FOverlaySteps;
    int FNotifiedLeft;
    int FNotifiedTop;
    TPictureScaler FScaler;
    TCursorPainter FCursorPainter;
    TCursorImage FCursor;
    // What GrabAhead took; the image stays valid until the grabber's next Grab.
    struct TAhead {
        bool Grabbed = false;
        TGrabbedImage Image;
        bool Cursor = false; // FCursor holds it
    };
    std::optional<TAhead> FAhead;
};
