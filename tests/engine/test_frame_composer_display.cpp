/*
 * Runs TFrameComposer against the real screen, pointer and windows of the test display. A
 * TQuadrantWindow with a known colour in each quarter serves as the picture, and a separate probe
 * grabber or window query confirms the state of the display before a frame is composed and judged.
 * That order matters, since showing, moving and closing a window take effect only after some
 * delay. The tests cover placement and scaling, the mapped cursor, and following a window until it
 * is gone.
 */
#include "canvas_buffer.h"
#include "engine/capture_geometry.h"
#include "engine/frame_composer.h"
#include "platform/test_windows.h"

#include <QCursor>
#include <QPixmap>
#include <gtest/gtest.h>

// Frames composed from the real screen of the test display.

namespace {
// Puts the channels in the order of TBgr, blue first, so window colours compare directly with
// frame pixels.
TBgr Bgr(const QColor& c) {
    return {uint8_t(c.blue()), uint8_t(c.green()), uint8_t(c.red())};
}

const TBgr Black{0, 0, 0};
const TBgr Magenta{255, 0, 255};

// The picture fills the whole frame from (0, 0), so the scale is the frame size over the capture
// size, and no window is followed.
TCaptureGeometry Scaled(TScreenRect capture, int width, int height) {
    return {capture.Left, capture.Top, capture.Width, capture.Height, width, height, 0, 0,
            width,        height,      NoWindow};
}
} // namespace

TEST(FrameComposerOnScreen, PaintedRegionAtItsPlaceWithABlackBorder) {
    auto probe = CreateScreenGrabber();
    ASSERT_TRUE(probe);
    TQuadrantWindow window({200, 600, 400, 300});
    ASSERT_TRUE(window.ShowAndWait(*probe));

    TCaptureGeometryInput in;
    in.RecordMode = TRecordMode::Area;
    in.Record = {200, 600, 400, 300};
    in.VideoSize = "1280*720 (720P)";
    in.ScreenWidth = probe->ScreenSize().width();
    in.ScreenHeight = probe->ScreenSize().height();
    const TCaptureGeometry g = ComputeCaptureGeometry(in);
    // The 400x300 area is centred unscaled in the 1280x720 frame: (1280 - 400) / 2 = 440 and (720
    // - 300) / 2 = 210. The exact edge coordinates further down rely on these two values.
    ASSERT_EQ(g.DrawLeft, 440);
    ASSERT_EQ(g.DrawTop, 210);

    TFrameComposer composer(CreateScreenGrabber(), nullptr, g, false);
    TCanvasBuffer frame(g.FrameWidth, g.FrameHeight, {9, 9, 9});
    composer.ComposeFrame(frame.Canvas());
    // Every third pixel is enough for the surface; the edges, which this step could miss, are
    // checked one by one below.
    for (int y = 0; y < frame.Height(); y += 3)
        for (int x = 0; x < frame.Width(); x += 3) {
            const int wx = x - g.DrawLeft, wy = y - g.DrawTop;
            const bool inside = wx >= 0 && wy >= 0 && wx < 400 && wy < 300;
            ASSERT_EQ(frame.At(x, y), inside ? Bgr(window.ColourAt(wx, wy)) : Black)
                << x << "," << y;
        }
    // The picture's exact edges.
    EXPECT_EQ(frame.At(439, 210), Black);
    EXPECT_EQ(frame.At(440, 210), Bgr(TQuadrantWindow::TopLeft));
    // The last pixel inside is 440 + 400 - 1 = 839 across and 210 + 300 - 1 = 509 down.
    EXPECT_EQ(frame.At(839, 509), Bgr(TQuadrantWindow::BottomRight));
    EXPECT_EQ(frame.At(840, 509), Black);
    EXPECT_EQ(frame.At(839, 510), Black);

    // Scaled by half: the quadrants keep their colours.
    TFrameComposer half(CreateScreenGrabber(), nullptr, Scaled({200, 600, 400, 300}, 200, 150),
                        false);
    TCanvasBuffer small(200, 150);
    half.ComposeFrame(small.Canvas());
    // The points are near the middle of each 100x75 quadrant, away from the seams where scaling
    // may mix two colours. The tolerance of 3 allows for rounding.
    EXPECT_TRUE(Near(small.At(50, 37), Bgr(TQuadrantWindow::TopLeft), 3));
    EXPECT_TRUE(Near(small.At(150, 37), Bgr(TQuadrantWindow::TopRight), 3));
    EXPECT_TRUE(Near(small.At(50, 112), Bgr(TQuadrantWindow::BottomLeft), 3));
    EXPECT_TRUE(Near(small.At(150, 112), Bgr(TQuadrantWindow::BottomRight), 3));
}

TEST(FrameComposerOnScreen, CursorAtTheMappedPlaceAndHalfSizeWhenHalved) {
    auto probe = CreateScreenGrabber();
    ASSERT_TRUE(probe);
    const QRect area(700, 650, 400, 300);
    TQuadrantWindow window(area);
    QPixmap shape(16, 16);
    shape.fill(QColor(255, 0, 255));
    // The hotspot (4, 6) has different x and y values, so swapping them would shift the expected
    // box.
    window.setCursor(QCursor(shape, 4, 6));
    ASSERT_TRUE(window.ShowAndWait(*probe));
    const int px = area.left() + 100, py = area.top() + 100;
    const TScreenRect capture{area.left(), area.top(), area.width(), area.height()};

    // The pointer is 100 pixels into the area both ways, so the cursor image starts at (96, 94)
    // within it. With the border offset (4, 3) that gives (100, 97); halved it gives (48, 47), and
    // 16 pixels become 8.
    const struct {
        const char* name;
        TCaptureGeometry geometry;
        bool cursor;
        TScreenRect expected; // the magenta box in the frame
    } cases[] = {
        {"same size, with a border",
         {capture.Left, capture.Top, 400, 300, 408, 306, 4, 3, 400, 300, NoWindow},
         true,
         {4 + 100 - 4, 3 + 100 - 6, 16, 16}},
        {"scaled by half", Scaled(capture, 200, 150), true, {48, 47, 8, 8}},
        // The grab itself never holds the pointer: without capture there is no cursor at all.
        {"not captured", Scaled(capture, 200, 150), false, {}},
    };
    for (const auto& c : cases) {
        TFrameComposer composer(CreateScreenGrabber(), nullptr, c.geometry, c.cursor);
        TCanvasBuffer frame(c.geometry.FrameWidth, c.geometry.FrameHeight);
        // The pointer is shared with whatever else runs on the test display: retry until it
        // stayed where we put it for the whole frame.
        const auto pointerIsOurs = [&] {
            // Shape and hotspot are compared as well as the position: the pointer can be in place
            // while another cursor image is still showing.
            TCursorImage cursor;
            return probe->GrabCursor(cursor) && cursor.X == px && cursor.Y == py &&
                   cursor.Width == 16 && cursor.HotspotX == 4 && cursor.HotspotY == 6;
        };
        // The check runs before and after composing, because a pointer that moved in between would
        // leave a frame with the cursor elsewhere. A failed try is composed again into the same
        // buffer.
        const bool composed = WaitUntil([&] {
            MovePointer(px, py);
            if (!pointerIsOurs())
                return false;
            composer.ComposeFrame(frame.Canvas());
            return pointerIsOurs();
        });
        ASSERT_TRUE(composed) << c.name;
        EXPECT_EQ(BoxOf(frame, Magenta), c.expected) << c.name;
    }
}

TEST(FrameComposerOnScreen, FollowsAMovingWindowAndKeepsTheLastPlace) {
    auto probe = CreateScreenGrabber();
    auto windowProbe = CreateWindowQueries();
    ASSERT_TRUE(probe && windowProbe);
    // Held by pointer so that the test can destroy the window midway while the composer still
    // follows its handle.
    auto window = std::make_unique<TQuadrantWindow>(QRect(1200, 600, 300, 200));
    ASSERT_TRUE(window->ShowAndWait(*probe));
    const TWindowHandle handle = window->Handle();

    TCaptureGeometryInput in;
    in.RecordMode = TRecordMode::Window;
    in.RecordWindowHandle = handle;
    TScreenRect rect;
    ASSERT_TRUE(windowProbe->WindowRect(handle, rect));
    in.RecordWindowRect = rect;
    in.ScreenWidth = 1920;
    in.ScreenHeight = 1080;
    const TCaptureGeometry g = ComputeCaptureGeometry(in);
    ASSERT_EQ(g.FollowWindowHandle, handle);

    TFrameComposer composer(CreateScreenGrabber(), CreateWindowQueries(), g, false);
    std::vector<std::pair<int, int>> moves;
    composer.SetCaptureMovedHandler([&](int left, int top) { moves.emplace_back(left, top); });
    TCanvasBuffer frame(g.FrameWidth, g.FrameHeight);
    // Looks 10 pixels inside two opposite corners of the 300x200 picture, so both its place and
    // its extent have to be right.
    const auto showsTheWindow = [&] {
        return frame.At(g.DrawLeft + 10, g.DrawTop + 10) == Bgr(TQuadrantWindow::TopLeft) &&
               frame.At(g.DrawLeft + 290, g.DrawTop + 190) == Bgr(TQuadrantWindow::BottomRight);
    };
    composer.ComposeFrame(frame.Canvas());
    EXPECT_TRUE(showsTheWindow());

    window->resize(200, 100); // a new size does not change the grab
    ASSERT_TRUE(window->MoveAndWait(*windowProbe, {1350, 700}));
    // Waits until the screen itself shows the window at its new place, not just until the window
    // system reports it. The points are one pixel inside the top left corner and the last pixel of
    // the 200x100 window: 1350 + 199 = 1549 and 700 + 99 = 799. Raising it on each try keeps other
    // windows from covering it.
    ASSERT_TRUE(WaitUntil([&] {
        window->raise();
        return ScreenShows(*probe, 1351, 701, TQuadrantWindow::TopLeft) &&
               ScreenShows(*probe, 1549, 799, TQuadrantWindow::BottomRight);
    }));
    composer.ComposeFrame(frame.Canvas());
    EXPECT_EQ(composer.Geometry().CaptureLeft, 1350);
    EXPECT_EQ(composer.Geometry().CaptureTop, 700);
    EXPECT_EQ(composer.Geometry().CaptureWidth, 300);
    EXPECT_EQ(frame.At(g.DrawLeft + 10, g.DrawTop + 10), Bgr(TQuadrantWindow::TopLeft));
    // The window's last pixel after the resize, at its unscaled place: the picture is still
    // 300x200, not stretched from the smaller window.
    EXPECT_EQ(frame.At(g.DrawLeft + 199, g.DrawTop + 99), Bgr(TQuadrantWindow::BottomRight));
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0], std::make_pair(1350, 700));

    window.reset();
    // The handle has to be gone before the next frame, or the composer could still find the window
    // and the case of a closed one would not be tested.
    ASSERT_TRUE(WaitUntil([&] { return !windowProbe->IsWindow(handle); }));
    composer.ComposeFrame(frame.Canvas());
    EXPECT_EQ(composer.Geometry().CaptureLeft, 1350);
    EXPECT_EQ(composer.Geometry().CaptureTop, 700);
    // The frame is that place of the screen as it is now.
    TGrabbedImage now;
    // The probe reads the same 300x200 area straight after the frame, so whatever the closed
    // window uncovered serves as the expected picture.
    ASSERT_TRUE(probe->Grab({1350, 700, 300, 200}, now));
    for (int y = 0; y < 200; y += 7)
        for (int x = 0; x < 300; x += 7) {
            const QColor c = PixelOf(now, x, y);
            ASSERT_EQ(frame.At(g.DrawLeft + x, g.DrawTop + y), Bgr(c)) << x << "," << y;
        }
    EXPECT_EQ(moves.size(), 1u);
}
