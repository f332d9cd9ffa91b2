/*
 * Checks how TFrameComposer builds a frame: the grabbed picture at its draw rectangle, black
 * around it, then the cursor, then the overlay steps. The screen and the window system are
 * replaced by fakes: the grabber paints colours computed from screen coordinates and records each
 * requested rectangle, and the window fake answers from a map that a test edits between frames.
 * The composer owns both fakes, so tests that change them later keep a raw pointer or reference
 * taken before the move. Results are read from a TCanvasBuffer, by single pixels or by the
 * bounding box of the white cursor.
 */
#include "canvas_buffer.h"
#include "engine/frame_composer.h"

#include <gtest/gtest.h>
#include <map>
#include <optional>

namespace {
// A virtual 1920x1080 screen whose colour tells where a pixel came from:
// blue = x / 8, green = y / 8, red = 128 + 1 (so that black means "outside").
TBgr ScreenColour(int x, int y) {
    // Each colour covers an 8x8 block of the screen. The largest values, 1919 / 8 = 239 and 1079 /
    // 8 = 134, still fit a byte, so no colour wraps round and repeats. With red at 129 no screen
    // pixel can be taken for Black or White.
    return {uint8_t(x / 8), uint8_t(y / 8), 129};
}

class TFakeGrabber : public IScreenGrabber {
public:
    // Empty means that the pointer cannot be read: GrabCursor() then returns false and leaves its
    // argument alone.
    std::optional<TCursorImage> Cursor;
    std::vector<TScreenRect> Grabs;
    uint8_t Red = 129; // the screen's red, which a test may change between grabs

    QSize ScreenSize() override { return {1920, 1080}; }
    bool Grab(const TScreenRect& rect, TGrabbedImage& image) override {
        Grabs.push_back(rect);
        // Zeroing the whole buffer first makes the pixels skipped below, those off the screen,
        // come out black, and clears what an earlier grab left.
        FBytes.assign(size_t(rect.Width) * rect.Height * 4, 0);
        for (int y = 0; y < rect.Height; ++y)
            for (int x = 0; x < rect.Width; ++x) {
                const int sx = rect.Left + x, sy = rect.Top + y;
                if (sx < 0 || sy < 0 || sx >= 1920 || sy >= 1080)
                    continue;
                TBgr c = ScreenColour(sx, sy);
                c[2] = Red;
                std::copy(c.begin(), c.end(), &FBytes[(size_t(y) * rect.Width + x) * 4]);
            }
        // The image only points into FBytes, with rows packed at Width * 4 bytes. It holds until
        // the next Grab() refills the buffer or the grabber is destroyed.
        image = {FBytes.data(), rect.Width, rect.Height, rect.Width * 4};
        return true;
    }
    bool UsesSharedMemory() const override { return false; }
    bool GrabCursor(TCursorImage& cursor) override {
        if (!Cursor)
            return false;
        cursor = *Cursor;
        return true;
    }

private:
    std::vector<uint8_t> FBytes;
};

// Windows by handle with their places; a handle not in the map is no window.
class TFakeWindows : public IWindowQueries {
public:
    std::map<TWindowHandle, TScreenRect> Windows;

    TWindowHandle WindowAtPoint(int, int) override { return NoWindow; }
    bool WindowRect(TWindowHandle window, TScreenRect& rect) override {
        const auto it = Windows.find(window);
        if (it == Windows.end())
            return false;
        rect = it->second;
        return true;
    }
    bool IsWindow(TWindowHandle window) override { return Windows.count(window) > 0; }
    bool MarkAsOwnOverlay(TWindowHandle) override { return true; }
};

// Lists the values in the field order of TCaptureGeometry: the captured screen area, the frame
// size, the picture's rectangle inside the frame, and the window to follow. The order matters, as
// nearly all are plain integers that the compiler would accept swapped.
TCaptureGeometry Geometry(TScreenRect capture, int frameWidth, int frameHeight, TScreenRect draw,
                          TWindowHandle follow = NoWindow) {
    return {capture.Left, capture.Top, capture.Width, capture.Height, frameWidth, frameHeight,
            draw.Left,    draw.Top,    draw.Width,    draw.Height,    follow};
}

// An opaque white 8x8 cursor with its hotspot at (2, 3).
TCursorImage WhiteCursor(int x, int y) {
    TCursorImage c;
    c.Width = c.Height = 8;
    c.HotspotX = 2;
    c.HotspotY = 3;
    c.X = x;
    c.Y = y;
    c.Serial = 7;
    c.Pixels.assign(64, 0xffffffff);
    return c;
}

const TBgr Black{0, 0, 0};
const TBgr White{255, 255, 255};

} // namespace

TEST(FrameComposer, PictureAtItsPlaceOnBlack) {
    auto grabber = std::make_unique<TFakeGrabber>();
    // 500x300 area in a 544x306 frame at 22,3.
    TFrameComposer composer(std::move(grabber), nullptr,
                            Geometry({400, 240, 500, 300}, 544, 306, {22, 3, 500, 300}), false);
    TCanvasBuffer frame(544, 306, {1, 2, 3}); // leftovers of an earlier frame
    composer.ComposeFrame(frame.Canvas());
    for (int y = 0; y < 306; ++y)
        for (int x = 0; x < 544; ++x) {
            const bool inside = x >= 22 && x < 522 && y >= 3 && y < 303;
            ASSERT_EQ(frame.At(x, y), inside ? ScreenColour(400 + x - 22, 240 + y - 3) : Black)
                << x << "," << y;
        }
    EXPECT_TRUE(frame.PaddingIntact());
}

TEST(FrameComposer, OffScreenPartOfTheCaptureIsBlack) {
    TFrameComposer composer(std::make_unique<TFakeGrabber>(), nullptr,
                            Geometry({1820, 1000, 200, 150}, 200, 150, {0, 0, 200, 150}), false);
    TCanvasBuffer frame(200, 150, {1, 2, 3});
    composer.ComposeFrame(frame.Canvas());
    // The capture starts at (1820, 1000), so frame pixel (99, 79) is the screen's last one, (1919,
    // 1079). One column or row further is already outside.
    EXPECT_EQ(frame.At(99, 79), ScreenColour(1919, 1079));
    EXPECT_EQ(frame.At(100, 79), Black);
    EXPECT_EQ(frame.At(99, 80), Black);
}

TEST(FrameComposer, CursorAtItsMappedPlaceAndSize) {
    // The expected corner is (pointer - hotspot - capture corner) * scale + draw corner. For the
    // border case x is 92 - 2 - 100 + 22 = 12, left of the picture but within the frame. In the
    // last case the corner falls at (-4, -3), which leaves 4 columns and 5 rows of the 8x8 cursor.
    const struct {
        const char* name;
        TCaptureGeometry geometry;
        int pointerX, pointerY;
        TScreenRect expected; // white box in the frame
    } cases[] = {
        {"same size: shifted by the picture's offset",
         Geometry({100, 100, 500, 300}, 544, 306, {22, 3, 500, 300}),
         302,
         203,
         {22 + 200, 3 + 100, 8, 8}},
        {"half size: half the offset and half the cursor",
         Geometry({0, 0, 1920, 1080}, 960, 540, {0, 0, 960, 540}),
         402,
         203,
         {200, 100, 4, 4}},
        {"over the black border beside the picture",
         Geometry({100, 100, 500, 300}, 544, 306, {22, 3, 500, 300}),
         100 - 10 + 2,
         150,
         {12, 3 + 47, 8, 8}},
        {"partly outside the frame: clipped",
         Geometry({100, 100, 500, 300}, 544, 306, {22, 3, 500, 300}),
         100 - 26 + 2,
         100 - 6 + 3,
         {0, 0, 4, 5}},
    };
    for (const auto& c : cases) {
        auto grabber = std::make_unique<TFakeGrabber>();
        grabber->Cursor = WhiteCursor(c.pointerX, c.pointerY);
        TFrameComposer composer(std::move(grabber), nullptr, c.geometry, true);
        TCanvasBuffer frame(c.geometry.FrameWidth, c.geometry.FrameHeight);
        composer.ComposeFrame(frame.Canvas());
        EXPECT_EQ(BoxOf(frame, White), c.expected) << c.name;
        EXPECT_TRUE(frame.PaddingIntact()) << c.name;
    }
}

TEST(FrameComposer, NoCursorWhenNotCapturedOrUnreadable) {
    // The two rounds cover different reasons: with capture off the grabber has a cursor to give,
    // and with capture on it has none.
    for (bool capture : {false, true}) {
        auto grabber = std::make_unique<TFakeGrabber>();
        if (!capture)
            grabber->Cursor = WhiteCursor(50, 50);
        TFrameComposer composer(std::move(grabber), nullptr,
                                Geometry({0, 0, 100, 100}, 100, 100, {0, 0, 100, 100}), capture);
        TCanvasBuffer frame(100, 100);
        composer.ComposeFrame(frame.Canvas());
        // A frame without a white pixel gives the default, empty rectangle.
        EXPECT_EQ(BoxOf(frame, White), TScreenRect{}) << capture;
    }
}

TEST(FrameComposer, FollowsTheWindowAndKeepsTheLastPlaceWhenItCloses) {
    auto grabber = std::make_unique<TFakeGrabber>();
    // Ownership passes to the composer below, so this pointer and the one to the window fake hold
    // only while the composer lives.
    TFakeGrabber* fake = grabber.get();
    auto windows = std::make_unique<TFakeWindows>();
    TFakeWindows* tree = windows.get();
    const TWindowHandle window = 0x600001;
    tree->Windows[window] = {300, 200, 400, 300};
    TFrameComposer composer(std::move(grabber), std::move(windows),
                            Geometry({300, 200, 400, 300}, 408, 306, {4, 3, 400, 300}, window),
                            false);
    std::vector<std::pair<int, int>> moves;
    composer.SetCaptureMovedHandler([&](int left, int top) { moves.emplace_back(left, top); });
    TCanvasBuffer frame(408, 306);

    composer.ComposeFrame(frame.Canvas());
    EXPECT_TRUE(moves.empty()); // not moved yet
    EXPECT_EQ(frame.At(4, 3), ScreenColour(300, 200));

    tree->Windows[window] = {520, 640, 800, 100}; // moved and resized
    // Composed twice at the same new place: the second frame must not report the move again.
    composer.ComposeFrame(frame.Canvas());
    composer.ComposeFrame(frame.Canvas());
    EXPECT_EQ(fake->Grabs.back(), (TScreenRect{520, 640, 400, 300})); // the size stays
    EXPECT_EQ(frame.At(4, 3), ScreenColour(520, 640));
    ASSERT_EQ(moves.size(), 1u); // reported once per move
    EXPECT_EQ(moves[0], std::make_pair(520, 640));

    // WindowRect() now returns false for the handle, and the composer has to go on from the last
    // place it knew.
    tree->Windows.erase(window); // closed
    composer.ComposeFrame(frame.Canvas());
    EXPECT_EQ(fake->Grabs.back(), (TScreenRect{520, 640, 400, 300}));
    EXPECT_EQ(composer.Geometry().CaptureLeft, 520);
    EXPECT_EQ(composer.Geometry().CaptureTop, 640);
    EXPECT_EQ(moves.size(), 1u);
}

TEST(FrameComposer, OverlaysFollowTheCursorInOrderWithThePictureRectangle) {
    auto grabber = std::make_unique<TFakeGrabber>();
    grabber->Cursor = WhiteCursor(52, 53);
    TFrameComposer composer(std::move(grabber), nullptr,
                            Geometry({0, 0, 100, 100}, 160, 120, {30, 10, 100, 100}), true);
    std::vector<std::string> calls;
    // Each step sees what was drawn before it: the image over the cursor, the text over both.
    composer.AddOverlayStep([&](const TCanvasView& canvas, const TScreenRect& picture) {
        EXPECT_EQ(picture, (TScreenRect{30, 10, 100, 100}));
        // The cursor's corner is at (52 - 2, 53 - 3) = (50, 50) on the screen, which the draw
        // offset (30, 10) takes to (80, 60). Without the cursor, blue would be 50 / 8 = 6 here.
        EXPECT_EQ(canvas.Pixel(80, 60)[0], 255); // the cursor is there already
        canvas.Pixel(80, 60)[0] = 1;
        calls.push_back("image");
    });
    composer.AddOverlayStep([&](const TCanvasView& canvas, const TScreenRect&) {
        EXPECT_EQ(canvas.Pixel(80, 60)[0], 1);
        calls.push_back("text");
    });
    TCanvasBuffer frame(160, 120);
    composer.ComposeFrame(frame.Canvas());
    EXPECT_EQ(calls, (std::vector<std::string>{"image", "text"}));
}

TEST(FrameComposer, BlackFrameWithoutAGrabberOrAPictureThatDoesNotFit) {
    // Without a grabber the composer must still clear the canvas, even with cursor capture on,
    // rather than leave the old contents.
    TFrameComposer noGrabber(nullptr, nullptr,
                             Geometry({0, 0, 100, 100}, 100, 100, {0, 0, 100, 100}), true);
    TCanvasBuffer frame(100, 100, {1, 2, 3});
    noGrabber.ComposeFrame(frame.Canvas());
    EXPECT_EQ(frame.At(50, 50), Black);

    // A canvas smaller than the frame the geometry expects.
    TFrameComposer composer(std::make_unique<TFakeGrabber>(), nullptr,
                            Geometry({0, 0, 200, 200}, 200, 200, {0, 0, 200, 200}), false);
    TCanvasBuffer small(100, 100, {1, 2, 3});
    composer.ComposeFrame(small.Canvas());
    // This pixel would lie inside the 200x200 picture, with red at 129, had any of it been drawn.
    // The padding check after it shows that no row ran past the smaller canvas.
    EXPECT_EQ(small.At(99, 99), Black);
    EXPECT_TRUE(small.PaddingIntact());
}

// The first frame shows the screen and the pointer as they were when grabbed ahead, although
// both have changed by the time it is composed; the frames after it are grabbed as usual.
TEST(FrameComposer, GrabbedAheadPictureAndCursorMakeTheFirstFrameOnly) {
    auto owned = std::make_unique<TFakeGrabber>();
    // Taken before the move, so the test can change the screen and the pointer after the composer
    // owns the grabber.
    TFakeGrabber& grabber = *owned;
    grabber.Cursor = WhiteCursor(12, 13);
    TFrameComposer composer(std::move(owned), nullptr,
                            Geometry({0, 0, 100, 100}, 100, 100, {0, 0, 100, 100}), true);
    composer.GrabAhead();
    grabber.Red = 200;
    grabber.Cursor = WhiteCursor(62, 63);

    TCanvasBuffer first(100, 100);
    composer.ComposeFrame(first.Canvas());
    // Still the single grab made by GrabAhead(): composing the first frame asked for no other.
    EXPECT_EQ(grabber.Grabs.size(), 1u);
    // (50, 50) is clear of both cursor boxes, 10 to 17 and 60 to 67, so it shows the screen's own
    // colour: the old red of 129 here, 200 in the second frame.
    EXPECT_EQ(first.At(50, 50), (TBgr{uint8_t(50 / 8), uint8_t(50 / 8), 129}));
    EXPECT_EQ(BoxOf(first, White), (TScreenRect{10, 10, 8, 8}));

    TCanvasBuffer second(100, 100);
    composer.ComposeFrame(second.Canvas());
    EXPECT_EQ(grabber.Grabs.size(), 2u);
    EXPECT_EQ(second.At(50, 50)[2], 200);
    EXPECT_EQ(BoxOf(second, White), (TScreenRect{60, 60, 8, 8}));
}
