/*
 * Checks how a recording's source is turned into three results: the rectangle to grab, the size of
 * the video frame and the place of the picture inside it. Small helpers build inputs for a 1920 x
 * 1080 screen, and a table compares the complete result for each. The rounding that the fitted
 * sizes rely on has its own test.
 */
#include "engine/capture_geometry.h"

#include <gtest/gtest.h>

namespace {
TCaptureGeometryInput Input(int mode, TScreenRect rect, const char* videoSize) {
    TCaptureGeometryInput in;
    in.RecordMode = TRecordMode(mode);
    in.Record = rect;
    in.VideoSize = videoSize;
    in.ScreenWidth = 1920;
    in.ScreenHeight = 1080;
    return in;
}

TCaptureGeometryInput WindowInput(TWindowHandle handle, std::optional<TScreenRect> windowRect,
                                  TScreenRect launchCapture) {
    // The launch's rectangle matters only when windowRect is empty; otherwise the window's current
    // one wins. The handle alone does not make the window followed.
    TCaptureGeometryInput in = Input(1, {}, "Auto");
    in.RecordWindowHandle = handle;
    in.RecordWindowRect = windowRect;
    in.Capture = launchCapture;
    return in;
}

// The screen as a primary monitor right of another one.
TCaptureGeometryInput OnRightMonitor(TCaptureGeometryInput in) {
    // Only the full-screen case takes this origin; an area already carries its own position.
    in.ScreenLeft = 1280;
    in.ScreenTop = 56;
    return in;
}

TCaptureGeometryInput CameraInput() {
    // The area and the size text are there to be ignored: the result must come from the 640 x 480
    // output size.
    TCaptureGeometryInput in = Input(3, {5, 5, 100, 100}, "1280*720 (720P)");
    in.OutputWidth = 640;
    in.OutputHeight = 480;
    return in;
}
} // namespace

TEST(ComputeCaptureGeometry, EdgeCases) {
    struct TCase {
        const char* name;
        TCaptureGeometryInput in;
        TCaptureGeometry expected; // capture l,t,w,h; frame w,h; draw l,t,w,h; follow
    };
    // Auto takes the grid whose ratio is nearer. 500 x 300 is nearer to 16:9 and needs 34 steps of
    // 16 x 9, so 544 x 306, with margins (544 - 500) / 2 = 22 and 3. 280 x 180 lies exactly
    // between the two. A chosen size only shrinks the picture: 1920 x 1080 in 640 x 480 becomes
    // 640 x 360, with 60 rows above it.
    const TCase cases[] = {
        {"full screen, Auto: the screen's own size",
         Input(2, {}, "Auto"),
         {0, 0, 1920, 1080, 1920, 1080, 0, 0, 1920, 1080, NoWindow}},
        {"full screen on a monitor right of another: grabbed at its place",
         OnRightMonitor(Input(2, {}, "Auto")),
         {1280, 56, 1920, 1080, 1920, 1080, 0, 0, 1920, 1080, NoWindow}},
        {"area on that monitor: where the area says",
         OnRightMonitor(Input(0, {100, 200, 500, 300}, "Auto")),
         {100, 200, 500, 300, 544, 306, 22, 3, 500, 300, NoWindow}},
        {"area 500x300: 16:9 grid",
         Input(0, {100, 200, 500, 300}, "Auto"),
         {100, 200, 500, 300, 544, 306, 22, 3, 500, 300, NoWindow}},
        {"area 32x32: below the minimum",
         Input(0, {7, 9, 32, 32}, "Auto"),
         {7, 9, 32, 32, 160, 120, 64, 44, 32, 32, NoWindow}},
        {"window 1280x1024: 4:3 grid, followed",
         WindowInput(0x400007, TScreenRect{10, 20, 1280, 1024}, {1, 2, 3, 4}),
         {10, 20, 1280, 1024, 1368, 1026, 44, 1, 1280, 1024, 0x400007}},
        {"VGA for the full screen: fitted, never wider than the frame",
         Input(2, {}, "640*480 (VGA)"),
         {0, 0, 1920, 1080, 640, 480, 0, 60, 640, 360, NoWindow}},
        {"720P for a 400x300 area: not enlarged",
         Input(0, {50, 60, 400, 300}, "1280*720 (720P)"),
         {50, 60, 400, 300, 1280, 720, 440, 210, 400, 300, NoWindow}},
        {"camera: the camera's size, the size option ignored",
         CameraInput(),
         {0, 0, 640, 480, 640, 480, 0, 0, 640, 480, NoWindow}},
        {"window gone: the launch's rectangle, not followed",
         WindowInput(0x400007, std::nullopt, {30, 40, 500, 300}),
         {30, 40, 500, 300, 544, 306, 22, 3, 500, 300, NoWindow}},
        {"exact tie between the grids goes to 4:3",
         Input(0, {0, 0, 280, 180}, "Auto"),
         {0, 0, 280, 180, 280, 210, 0, 15, 280, 180, NoWindow}},
        {"16:9 grid below its minimum gives 160x90",
         Input(0, {0, 0, 100, 50}, "Auto"),
         {0, 0, 100, 50, 160, 90, 30, 20, 100, 50, NoWindow}},
        {"area of the screen's size elsewhere: the screen size",
         Input(0, {100, 100, 1920, 1080}, "Auto"),
         {100, 100, 1920, 1080, 1920, 1080, 0, 0, 1920, 1080, NoWindow}},
        {"fit by height, width 318.5 rounds to the even 318",
         Input(0, {0, 0, 637, 480}, "320*240 (QVGA)"),
         {0, 0, 637, 480, 320, 240, 1, 0, 318, 240, NoWindow}},
        {"fit by width, height 350.5 rounds to the even 350",
         Input(0, {0, 0, 1280, 701}, "640*480 (VGA)"),
         {0, 0, 1280, 701, 640, 480, 0, 65, 640, 350, NoWindow}},
        {"odd margin truncates",
         Input(0, {0, 0, 501, 300}, "Auto"),
         {0, 0, 501, 300, 544, 306, 21, 3, 501, 300, NoWindow}},
        {"unreadable size text acts as Auto",
         Input(0, {100, 200, 500, 300}, "big"),
         {100, 200, 500, 300, 544, 306, 22, 3, 500, 300, NoWindow}},
        {"empty area: the minimum frame, nothing drawn",
         Input(0, {10, 10, 0, 0}, "Auto"),
         {10, 10, 0, 0, 160, 120, 80, 60, 0, 0, NoWindow}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ComputeCaptureGeometry(c.in), c.expected) << c.name;
}

TEST(ComputeCaptureGeometry, RoundedDivisionHalvesToEven) {
    // Only exact halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -1.5 gives -2.
    // Anything else goes to the nearest, so 11 / 3 gives 4.
    const struct {
        int64_t n, d, expected;
    } cases[] = {{5, 2, 2},   {7, 2, 4},   {3, 2, 2},  {1, 2, 0},  {-1, 2, 0},
                 {-3, 2, -2}, {-5, 2, -2}, {10, 3, 3}, {11, 3, 4}, {-11, 3, -4}};
    for (const auto& c : cases)
        EXPECT_EQ(RoundedDivision(c.n, c.d), c.expected) << c.n << "/" << c.d;
}
