#include "setup/area_selection.h"

#include <gtest/gtest.h>

TEST(AreaSelection, OverlaySpansStartAndCursorGrownByTwo) {
    const struct {
        QPoint start, cursor;
        QRect overlay;
    } cases[] = {
        {{200, 100}, {300, 150}, {198, 98, 104, 54}},
        {{300, 150}, {200, 100}, {198, 98, 104, 54}}, // reverse drag
        {{300, 100}, {200, 150}, {198, 98, 104, 54}}, // up-right to down-left
        {{200, 150}, {300, 100}, {198, 98, 104, 54}},
        {{200, 100}, {200, 100}, {198, 98, 4, 4}},   // right after the press
        {{200, 100}, {210, 110}, {198, 98, 14, 14}}, // small drag
        {{0, 100}, {100, 150}, {-2, 98, 104, 54}},   // from the screen's left edge
    };
    for (const auto& c : cases)
        EXPECT_EQ(SelectionOverlayRect(c.start, c.cursor), c.overlay)
            << c.start.x() << "," << c.start.y() << " -> " << c.cursor.x() << "," << c.cursor.y();
}

TEST(AreaSelection, ReadOutAndFieldRanges) {
    EXPECT_EQ(SizeReadOut({104, 54}), QStringLiteral("104 * 54"));
    EXPECT_EQ(SizeReadOut({4, 4}), QStringLiteral("4 * 4"));

    const struct {
        QRect overlay, area;
    } cases[] = {
        {{198, 98, 104, 54}, {198, 98, 104, 54}},
        {{198, 98, 14, 14}, {198, 98, 32, 32}}, // below the minimum size
        {{-2, -2, 104, 54}, {0, 0, 104, 54}},   // the left edge: 4 pixels right of the drag
        {{9000, 9990, 12000, 50}, {9000, 9990, 10000, 50}},
        {{10001, 10003, 40, 40}, {10000, 10000, 40, 40}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AreaFromSelection(c.overlay), c.area) << c.overlay.x() << "," << c.overlay.y();
}

TEST(AreaSelection, OnlyAReleaseOffTheStartColumnAndRowEnds) {
    const QPoint start(200, 100);
    EXPECT_TRUE(ReleaseEndsSelection(start, {300, 150}));
    EXPECT_TRUE(ReleaseEndsSelection(start, {199, 99}));
    EXPECT_FALSE(ReleaseEndsSelection(start, {200, 150})); // same column
    EXPECT_FALSE(ReleaseEndsSelection(start, {300, 100})); // same row
    EXPECT_FALSE(ReleaseEndsSelection(start, start));
}

TEST(AreaFrame, OuterRectangleAndItsArea) {
    EXPECT_EQ(FrameRectAround({198, 98, 104, 54}), QRect(196, 96, 108, 58));
    EXPECT_EQ(AreaInsideFrame({196, 96, 108, 58}), QRect(198, 98, 104, 54));
}

TEST(AreaSelection, AreaIsMovedAndShrunkOntoTheScreen) {
    const QRect screen(1280, 0, 1600, 900); // a primary monitor right of another
    const struct {
        QRect area;
        QRect onScreen;
    } cases[] = {
        {{1300, 100, 640, 480}, {1300, 100, 640, 480}}, // on it: unchanged
        {{1280, 0, 1600, 900}, {1280, 0, 1600, 900}},
        {{3280, 2000, 100, 100}, {2780, 800, 100, 100}},  // beyond both edges: moved in
        {{0, 0, 100, 100}, {1280, 0, 100, 100}},          // on the other monitor
        {{1300, 100, 5000, 480}, {1280, 100, 1600, 480}}, // wider: as wide as the screen
        {{2800, 850, 200, 200}, {2680, 700, 200, 200}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AreaOnScreen(c.area, screen), c.onScreen) << c.area.x() << "," << c.area.y();
}

TEST(AreaFrame, DroppedFrameKeepsTheAreaOnTheScreen) {
    const QRect screen(0, 0, 1920, 1080);
    const struct {
        QRect frame;
        QPoint topLeft;
    } cases[] = {
        {{100, 100, 204, 154}, {100, 100}}, // inside: stays
        {{100, -40, 204, 154}, {100, -2}},  // above the top: the area's top on line 0
        {{100, -2, 204, 154}, {100, -2}},
        {{100, 1000, 204, 154}, {100, 928}}, // past the bottom: the area ends on line 1079
        {{100, 927, 204, 154}, {100, 927}},  // its bottom 1 pixel inside
        {{-30, 100, 204, 154}, {-2, 100}},
        {{1800, 100, 204, 154}, {1718, 100}},  // past the right edge
        {{-30, -30, 2000, 1200}, {-78, -118}}, // larger than the screen: the far edges win
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClampedFrameTopLeft(c.frame, screen), c.topLeft)
            << c.frame.x() << "," << c.frame.y();
    // A primary monitor right of another: its own edges hold, not the origin's.
    const QRect right(1280, 0, 1920, 1080);
    for (const auto& c : cases)
        EXPECT_EQ(ClampedFrameTopLeft(c.frame.translated(1280, 0), right),
                  c.topLeft + QPoint(1280, 0))
            << c.frame.x() << "," << c.frame.y();
    EXPECT_EQ(ClampedFrameTopLeft({100, 100, 204, 154}, right), QPoint(1278, 100));
}

TEST(AreaFrame, DragStartsBeyondFivePixelsWithTheLeftButtonAlone) {
    const QPoint frame(398, 298), press(500, 298);
    {
        TFrameDrag drag;
        drag.Press(Qt::LeftButton, Qt::NoModifier, press, frame);
        EXPECT_FALSE(drag.Move(Qt::LeftButton, Qt::NoModifier, {505, 303}));
        EXPECT_FALSE(drag.Move(Qt::LeftButton, Qt::NoModifier, {495, 293}));
        EXPECT_FALSE(drag.IsDragging());
        EXPECT_EQ(drag.Move(Qt::LeftButton, Qt::NoModifier, {506, 298}), QPoint(404, 298));
        EXPECT_TRUE(drag.IsDragging());
        // From then on it follows exactly, also back within the threshold.
        EXPECT_EQ(drag.Move(Qt::LeftButton, Qt::NoModifier, {530, 320}), QPoint(428, 320));
        EXPECT_EQ(drag.Move(Qt::LeftButton, Qt::NoModifier, {501, 299}), QPoint(399, 299));
        drag.Finish();
        EXPECT_FALSE(drag.IsDragging());
        EXPECT_FALSE(drag.Move(Qt::LeftButton, Qt::NoModifier, {600, 400})); // no press now
    }
    {
        TFrameDrag drag;
        drag.Press(Qt::LeftButton, Qt::NoModifier, press, frame);
        EXPECT_EQ(drag.Move(Qt::LeftButton, Qt::NoModifier, {500, 292}), QPoint(398, 292));
    }
    const struct {
        Qt::MouseButtons buttons;
        Qt::KeyboardModifiers modifiers;
    } refused[] = {
        {Qt::RightButton, Qt::NoModifier},   {Qt::LeftButton | Qt::RightButton, Qt::NoModifier},
        {Qt::LeftButton, Qt::ShiftModifier}, {Qt::LeftButton, Qt::ControlModifier},
        {Qt::LeftButton, Qt::AltModifier},
    };
    for (const auto& r : refused) {
        TFrameDrag pressed;
        pressed.Press(r.buttons, r.modifiers, press, frame);
        EXPECT_FALSE(pressed.Move(r.buttons, r.modifiers, {560, 350}));
        EXPECT_FALSE(pressed.Move(Qt::LeftButton, Qt::NoModifier, {560, 350})); // never pressed
        TFrameDrag moved; // a proper press, then a move with the other state
        moved.Press(Qt::LeftButton, Qt::NoModifier, press, frame);
        EXPECT_FALSE(moved.Move(r.buttons, r.modifiers, {560, 350}));
        EXPECT_FALSE(moved.IsDragging());
    }
}

// A view of logical units stretched over the whole picture (a screen cast's stream pixels).
TEST(AreaSelection, PicturePixelsFromTheViewAndBack) {
    const struct {
        QSizeF view;
        QSize picture;
        QPointF point;
        QPoint pixel;
    } cases[] = {
        {{1280, 720}, {1280, 720}, {100, 50}, {100, 50}},       // unscaled
        {{640, 360}, {1280, 720}, {100, 50}, {200, 100}},       // 200 %
        {{640, 360}, {1280, 720}, {100.75, 50.25}, {201, 100}}, // within a logical unit
        {{1280, 720}, {1920, 1080}, {100, 51}, {150, 76}},      // 150 %
        {{640, 360}, {1280, 720}, {640, 360}, {1279, 719}},     // the far edge stays on it
        {{640, 360}, {1280, 720}, {-3, -1}, {0, 0}},            // outside: onto the edge
    };
    for (const auto& c : cases)
        EXPECT_EQ(PicturePointFromView(c.point, c.view, c.picture), c.pixel)
            << c.point.x() << "," << c.point.y() << " in " << c.view.width();

    EXPECT_EQ(ViewRectFromPicture({200, 100, 300, 200}, {640, 360}, {1280, 720}),
              QRectF(100, 50, 150, 100));
    EXPECT_EQ(ViewRectFromPicture({150, 75, 300, 150}, {1280, 720}, {1920, 1080}),
              QRectF(100, 50, 200, 100));
    EXPECT_EQ(ViewRectFromPicture({1, 2, 3, 4}, {640, 360}, {}), QRectF());
}
