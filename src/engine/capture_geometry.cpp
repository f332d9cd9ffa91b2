/*
 * Settles which screen rectangle is grabbed, how large the frames are and where the picture sits
 * in them. ComputeCaptureGeometry works in that order, because the frame size can depend on the
 * capture and the drawn rectangle depends on both. AutoFrameSize is its last resort, used when
 * neither the camera, a usable fixed size nor a capture of the screen's size decides the frame.
 * Ratios are compared by cross-multiplying integers, so no floating-point error can tip a choice.
 */
#include "engine/capture_geometry.h"

#include <algorithm>
#include <cstdlib>

namespace {
// Larger fixed frame sizes are taken for damaged text.
constexpr int MaxFrameSide = 8192;

// E by F is one cell of the shape. A frame is a whole number of cells, so its aspect is exact, and
// the minimum is such a multiple too: 160 by 120 is 20 cells of 8 by 6 each way.
struct TGrid {
    int64_t E;
    int64_t F;
    int MinWidth;
    int MinHeight;
};
constexpr TGrid Grid4x3{8, 6, 160, 120};
constexpr TGrid Grid16x9{32, 18, 160, 90};

int64_t RoundUpToMultiple(int64_t value, int64_t step) {
    if (value <= 0)
        return 0;
    return (value + step - 1) / step * step;
}

// "1280*720 (720P)" -> 1280 by 720; false when the text holds no usable size.
bool ParseFixedSize(const QString& text, int& width, int& height) {
    const QString size = text.section(' ', 0, 0);
    const int star = size.indexOf('*');
    if (star < 0)
        return false;
    bool okWidth = false, okHeight = false;
    // Both outputs are written even when the text is then rejected, so they count only after a
    // true result.
    width = size.left(star).toInt(&okWidth);
    height = size.mid(star + 1).toInt(&okHeight);
    return okWidth && okHeight && width > 0 && height > 0 && width <= MaxFrameSide &&
           height <= MaxFrameSide;
}

void AutoFrameSize(int64_t captureWidth, int64_t captureHeight, TCaptureGeometry& g) {
    // Compared exactly in integers: |W/H - 16/9| >= |W/H - 4/3|, a tie going to 4:3.
    const bool use4x3 = std::llabs(9 * captureWidth - 16 * captureHeight) >=
                        3 * std::llabs(3 * captureWidth - 4 * captureHeight);
    const TGrid& grid = use4x3 ? Grid4x3 : Grid16x9;
    int64_t frameWidth = 0, frameHeight = 0;
    // The side that limits the shape is rounded up and the other follows from it, so the frame
    // covers the capture. 1000 by 700 is nearer 4:3 and limited by its width: 1000 is a multiple
    // of 8, and the height becomes 6 * 1000 / 8 = 750.
    if (grid.E * captureHeight >= grid.F * captureWidth) { // e/f >= W/H
        frameHeight = RoundUpToMultiple(captureHeight, grid.F);
        frameWidth = RoundedDivision(grid.E * frameHeight, grid.F);
    } else {
        frameWidth = RoundUpToMultiple(captureWidth, grid.E);
        frameHeight = RoundedDivision(grid.F * frameWidth, grid.E);
    }
    if (frameWidth < grid.MinWidth || frameHeight < grid.MinHeight) {
        frameWidth = grid.MinWidth;
        frameHeight = grid.MinHeight;
    }
    g.FrameWidth = int(frameWidth);
    g.FrameHeight = int(frameHeight);
}
} // namespace

int64_t RoundedDivision(int64_t numerator, int64_t denominator) {
    int64_t quotient = numerator / denominator;
    int64_t remainder = numerator % denominator;
    // Division truncates towards zero: -7 / 2 gives -3 remainder -1, which becomes -4 remainder 1.
    // The tie then stays at the even -4.
    if (remainder < 0) { // make it a floor division
        --quotient;
        remainder += denominator;
    }
    if (2 * remainder > denominator || (2 * remainder == denominator && (quotient & 1)))
        ++quotient;
    return quotient;
}

TCaptureGeometry ComputeCaptureGeometry(const TCaptureGeometryInput& in) {
    TCaptureGeometry g;
    TScreenRect capture = in.Capture;
    switch (in.RecordMode) {
    case TRecordMode::Area:
        capture = in.Record;
        break;
    case TRecordMode::Window:
        // Without a readable rectangle the launch's capture stays and no window is followed.
        if (in.RecordWindowRect) {
            capture = *in.RecordWindowRect;
            g.FollowWindowHandle = in.RecordWindowHandle;
        }
        break;
    case TRecordMode::FullScreen:
        capture = {in.ScreenLeft, in.ScreenTop, in.ScreenWidth, in.ScreenHeight};
        break;
    case TRecordMode::Camera:
        capture = {0, 0, in.OutputWidth, in.OutputHeight};
        break;
    default:
        break;
    }
    // A damaged rectangle must not turn into negative frame sizes.
    capture.Width = std::max(capture.Width, 0);
    capture.Height = std::max(capture.Height, 0);
    g.CaptureLeft = capture.Left;
    g.CaptureTop = capture.Top;
    g.CaptureWidth = capture.Width;
    g.CaptureHeight = capture.Height;

    int fixedWidth = 0, fixedHeight = 0;
    if (in.RecordMode == TRecordMode::Camera) {
        g.FrameWidth = in.OutputWidth;
        g.FrameHeight = in.OutputHeight;
    } else if (in.VideoSize != "Auto" && ParseFixedSize(in.VideoSize, fixedWidth, fixedHeight)) {
        g.FrameWidth = fixedWidth;
        g.FrameHeight = fixedHeight;
    } else if (capture.Width == in.ScreenWidth && capture.Height == in.ScreenHeight) {
        // Kept exactly: the grid would turn a 1366 by 768 screen into 1376 by 774.
        g.FrameWidth = in.ScreenWidth;
        g.FrameHeight = in.ScreenHeight;
    } else {
        AutoFrameSize(capture.Width, capture.Height, g);
    }

    const int64_t cw = capture.Width, ch = capture.Height;
    const int64_t fw = g.FrameWidth, fh = g.FrameHeight;
    g.DrawWidth = capture.Width;
    g.DrawHeight = capture.Height;
    if (in.RecordMode == TRecordMode::Camera) {
        g.DrawWidth = in.OutputWidth;
        g.DrawHeight = in.OutputHeight;
    } else if (cw > fw || ch > fh) {
        // Fit keeping the aspect; q >= r compared as fw/fh >= cw/ch.
        if (fw * ch >= cw * fh) {
            g.DrawHeight = int(fh);
            g.DrawWidth = int(RoundedDivision(cw * fh, ch));
        } else {
            // The width limits here: 1920 by 1080 in a 640 by 480 frame is drawn 640 by 360, with
            // DrawTop 60. A capture that fits is never enlarged.
            g.DrawWidth = int(fw);
            g.DrawHeight = int(RoundedDivision(ch * fw, cw));
        }
    }
    g.DrawLeft = (g.FrameWidth - g.DrawWidth) / 2;
    g.DrawTop = (g.FrameHeight - g.DrawHeight) / 2;
    return g;
}
