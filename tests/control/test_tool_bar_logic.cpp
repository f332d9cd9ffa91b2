#include "control/camera_preview_layout.h"
#include "control/preview_picture_mailbox.h"
#include "control/record_window_placement.h"
#include "control/recording_state.h"
#include "control/tool_bar_drag.h"

#include <gtest/gtest.h>
#include <thread>

namespace {

using P = TRecordingPhase;

// Start, pause, resume, pause, stop while paused, final report, next launch; and a failed
// start that goes back to Ready.
TEST(RecordingState, TableOfPhases) {
    const TBorderEffects none;
    const struct {
        P Phase;
        TRecordingCommands Commands; // Start, Resume, Pause, Stop
        TBorderEffects Effects;      // blink, hide border
    } steps[] = {
        {P::Ready, {true, false, false, false}, none},
        {P::Recording, {false, false, true, true}, {500, false}},
        {P::Paused, {false, true, false, true}, {2000, false}},
        {P::Recording, {false, false, true, true}, {500, false}},
        {P::Paused, {false, true, false, true}, {2000, false}},
        // Stopping keeps Resume as it was: only Stop goes off.
        {P::Stopping, {false, true, false, false}, none},
        {P::Ended, {true, false, false, false}, {std::nullopt, true}},
        {P::Ready, {true, false, false, false}, none},
        {P::Recording, {false, false, true, true}, {500, false}},
        {P::Stopping, {false, false, true, false}, none},
        {P::Ended, {true, false, false, false}, {std::nullopt, true}},
        // A failed start: the recording state was entered, Ready returns.
        {P::Recording, {false, false, true, true}, {500, false}},
        {P::Ready, {true, false, false, false}, none},
    };
    TRecordingState state;
    EXPECT_EQ(state.Phase(), P::Ready);
    EXPECT_EQ(state.Commands(), (TRecordingCommands{true, false, false, false}));
    int i = 0;
    for (const auto& s : steps) {
        const TBorderEffects effects = state.Enter(s.Phase);
        EXPECT_EQ(state.Phase(), s.Phase) << "step " << i;
        EXPECT_EQ(state.Commands(), s.Commands) << "step " << i;
        EXPECT_EQ(effects, s.Effects) << "step " << i;
        EXPECT_EQ(TRecordingState::EffectsOf(s.Phase), s.Effects) << "step " << i;
        ++i;
    }
}

TEST(ToolBarDrag, FivePixelsDoNotMoveSixDo) {
    const QPoint window(100, 200);
    const QPoint cursor(500, 500);
    const struct {
        QPoint Cursor;
        std::optional<QPoint> To;
    } cases[] = {
        {{505, 505}, std::nullopt},      {{495, 495}, std::nullopt},
        {{505, 495}, std::nullopt},      {{506, 500}, QPoint(106, 200)},
        {{500, 494}, QPoint(100, 194)},  {{494, 506}, QPoint(94, 206)},
        {{800, 100}, QPoint(400, -200)}, // may leave the screen while dragging
    };
    for (const auto& c : cases)
        EXPECT_EQ(DragPosition(window, cursor, c.Cursor), c.To)
            << c.Cursor.x() << "," << c.Cursor.y();
}

TEST(ToolBarDrag, ReleasedPartlyOffScreenSnapsInside) {
    const QRect screen(0, 0, 1920, 1080);
    const struct {
        QPoint At;
        QPoint Snapped;
    } cases[] = {
        {{100, 100}, {100, 100}},     {{-30, -5}, {0, 0}},       {{1700, 1060}, {1640, 1050}},
        {{1640, 1050}, {1640, 1050}}, // touching the right and bottom edges
        {{1639, 1049}, {1639, 1049}}, {{-500, 2000}, {0, 1050}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SnapOntoScreen(QRect(c.At, QSize(280, 30)), screen), c.Snapped)
            << c.At.x() << "," << c.At.y();
    // A screen that does not start at the origin.
    EXPECT_EQ(SnapOntoScreen(QRect(1900, -40, 280, 30), QRect(1920, 0, 1280, 1024)),
              QPoint(1920, 0));
}

TEST(CameraPreviewLayout, CentredWithTheToolBarAbove) {
    const QRect screen(0, 0, 1920, 1080);
    EXPECT_EQ(CentredWindowPosition(screen, QSize(640, 480)), QPoint(640, 300));
    EXPECT_EQ(CentredWindowPosition(screen, QSize(641, 481)), QPoint(639, 299));
    EXPECT_EQ(CentredWindowPosition(screen, QSize(2000, 1200)), QPoint(-40, -60));
    EXPECT_EQ(ToolBarAbovePreview(QPoint(640, 300), 30), QPoint(640, 262));
    EXPECT_EQ(ToolBarAbovePreview(QPoint(0, 10), 30), QPoint(0, -28));
    EXPECT_EQ(PreviewCaption(QStringLiteral("00:00:12   1.4MB")),
              QStringLiteral("Marowen   00:00:12   1.4MB"));
}

QImage Picture(int grey) {
    QImage image(4, 2, QImage::Format_RGB32);
    image.fill(qRgb(grey, grey, grey));
    return image;
}

TEST(PreviewPictureMailbox, KeepsOnlyTheNewestAndTheFirstPictureMark) {
    TPreviewPictureMailbox box;
    EXPECT_FALSE(box.Take().has_value());
    EXPECT_TRUE(box.Put(Picture(1), 1));  // empty: the caller queues a take
    EXPECT_FALSE(box.Put(Picture(2), 2)); // a take is on its way already
    auto d = box.Take();
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(d->Picture.pixel(0, 0), qRgb(2, 2, 2));
    EXPECT_TRUE(d->FirstPicture); // picture 1 was replaced, its mark was not
    EXPECT_FALSE(box.Take().has_value());

    EXPECT_TRUE(box.Put(Picture(3), 3));
    d = box.Take();
    ASSERT_TRUE(d.has_value());
    EXPECT_FALSE(d->FirstPicture);

    EXPECT_TRUE(box.Put(Picture(4), 4));
    box.Clear();
    EXPECT_FALSE(box.Take().has_value());
    EXPECT_TRUE(box.Put(Picture(5), 5));
}

// A fast producer and a slow consumer: no picture is lost for good (the last one arrives), and
// a take is requested exactly when the slot was empty.
TEST(PreviewPictureMailbox, ProducerAndConsumerThreads) {
    TPreviewPictureMailbox box;
    std::atomic<int> requested{0};
    std::atomic<bool> done{false};
    std::thread producer([&] {
        for (int i = 1; i <= 2000; ++i) {
            if (box.Put(Picture(i % 256), i))
                requested.fetch_add(1);
        }
        done = true;
    });
    int taken = 0;
    int lastGrey = -1;
    while (!done || taken < requested.load()) {
        if (auto d = box.Take()) {
            ++taken;
            lastGrey = qRed(d->Picture.pixel(0, 0));
        } else {
            std::this_thread::yield();
        }
    }
    producer.join();
    EXPECT_EQ(taken, requested.load());
    EXPECT_EQ(lastGrey, 2000 % 256);
    EXPECT_FALSE(box.Take().has_value());
}

TEST(RecordPlacement, ToolBarAndBorderFollowTheTarget) {
    const QSize toolBar(280, 30);
    const QRect screen(0, 0, 1920, 1080);
    struct Case {
        TRecordMode mode;
        QRect rect;
        QPoint toolBar;
        std::optional<QRect> border;
    } cases[] = {
        // Above the area when it fits, else below it.
        {TRecordMode::Area, QRect(500, 10, 320, 240), {496, 258}, QRect(498, 8, 324, 244)},
        {TRecordMode::Area, QRect(500, 300, 320, 240), {496, 262}, QRect(498, 298, 324, 244)},
        // Never off the screen: it comes back onto the nearest place, over the area if need be.
        {TRecordMode::Area, QRect(0, 38, 32, 32), {0, 0}, QRect(-2, 36, 36, 36)},
        {TRecordMode::Area, QRect(0, 0, 1920, 1080), {0, 1050}, QRect(-2, -2, 1924, 1084)},
        {TRecordMode::Area, QRect(5000, 5000, 320, 240), {1640, 1050}, QRect(4998, 4998, 324, 244)},
        {TRecordMode::Window, QRect(1800, 300, 640, 480), {1640, 262}, QRect(1798, 298, 644, 484)},
        {TRecordMode::Window, QRect(500, 300, 640, 480), {500, 262}, QRect(498, 298, 644, 484)},
        {TRecordMode::Window, QRect(500, 0, 640, 480), {500, 488}, QRect(498, -2, 644, 484)},
        {TRecordMode::FullScreen, QRect(0, 0, 1920, 1080), {0, 1180}, std::nullopt},
        {TRecordMode::Camera, QRect(), {820, 0}, std::nullopt},
    };
    for (const Case& c : cases) {
        const TRecordPlacement place = PlaceRecordWindows(c.mode, c.rect, toolBar, screen);
        EXPECT_EQ(place.ToolBar, c.toolBar) << int(c.mode) << " " << c.rect.top();
        EXPECT_EQ(place.Border, c.border) << int(c.mode) << " " << c.rect.top();
    }
    EXPECT_EQ(
        PlaceRecordWindows(TRecordMode::Camera, QRect(), QSize(281, 30), QRect(0, 0, 1366, 768))
            .ToolBar,
        QPoint(542, 0));
    // The screen as a primary monitor right of another and lower than the root's top.
    const QRect right(1280, 56, 1920, 1024);
    const struct {
        TRecordMode mode;
        QRect rect;
        QPoint toolBar;
    } offset[] = {
        {TRecordMode::Area, QRect(1500, 60, 320, 240), {1496, 308}}, // no room above
        {TRecordMode::Area, QRect(1500, 200, 320, 240), {1496, 162}},
        {TRecordMode::FullScreen, right, {1280, 1180}},
        {TRecordMode::Camera, QRect(), {2100, 56}},
    };
    for (const auto& c : offset)
        EXPECT_EQ(PlaceRecordWindows(c.mode, c.rect, toolBar, right).ToolBar, c.toolBar)
            << int(c.mode);
}

} // namespace
