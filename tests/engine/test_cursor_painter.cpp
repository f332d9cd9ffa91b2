/*
 * Checks TCursorPainter, which blends a premultiplied ARGB cursor image into a BGR canvas at a
 * given place and size. Each test starts from a solid image made by Cursor(), paints it into a
 * TCanvasBuffer and reads pixels back, so blending, clipping, downscaling and reuse of one painter
 * are judged from the resulting frame. Scale() is also called directly, to see the alpha that a
 * painted frame no longer holds.
 */
#include "canvas_buffer.h"
#include "engine/cursor_painter.h"

#include <gtest/gtest.h>

namespace {
TCursorImage Cursor(int width, int height, uint32_t argb) {
    TCursorImage c;
    c.Width = width;
    c.Height = height;
    c.Pixels.assign(size_t(width) * height, argb);
    return c;
}
} // namespace

TEST(CursorPainter, BlendsPremultipliedAlpha) {
    const struct {
        uint32_t argb;
        TBgr expected; // over blue 50, green 100, red 200
    } cases[] = {
        {0xff102030, {0x30, 0x20, 0x10}}, // opaque: replaces
        {0x00000000, {50, 100, 200}},     // transparent: keeps
        // half alpha, red 64 premultiplied: 64 + 200 * 127 / 255, 100 * 127 / 255, ...
        {0x80400000, {25, 50, 164}},
    };
    for (const auto& c : cases) {
        TCanvasBuffer frame(4, 4, {50, 100, 200});
        TCursorPainter painter;
        // The 2x2 cursor at (1, 1) covers (1, 1) to (2, 2), so the corners (0, 0) and (3, 3) must
        // keep the background. The tolerance of 1 leaves the rounding open: 64 + 200 * 127 / 255
        // is 163.6.
        painter.Paint(Cursor(2, 2, c.argb), frame.Canvas(), 1, 1, 2, 2);
        EXPECT_TRUE(Near(frame.At(1, 1), c.expected, 1)) << std::hex << c.argb;
        EXPECT_TRUE(Near(frame.At(2, 2), c.expected, 1)) << std::hex << c.argb;
        EXPECT_EQ(frame.At(0, 0), (TBgr{50, 100, 200}));
        EXPECT_EQ(frame.At(3, 3), (TBgr{50, 100, 200}));
    }
}

TEST(CursorPainter, ClipsAtEveryEdge) {
    const struct {
        int x, y;
        int inside; // pixels of the 4x4 cursor that land in the 6x5 frame
    } cases[] = {{-2, -2, 4}, {4, 3, 4}, {-3, 2, 3}, {5, -3, 1},
                 {-10, 0, 0}, {0, 9, 0}, {1, 1, 16}};
    for (const auto& c : cases) {
        TCanvasBuffer frame(6, 5);
        TCursorPainter painter;
        painter.Paint(Cursor(4, 4, 0xffffffff), frame.Canvas(), c.x, c.y, 4, 4);
        int white = 0;
        for (int y = 0; y < frame.Height(); ++y)
            for (int x = 0; x < frame.Width(); ++x)
                white += frame.At(x, y) == TBgr{255, 255, 255};
        EXPECT_EQ(white, c.inside) << c.x << "," << c.y;
        EXPECT_TRUE(frame.PaddingIntact()) << c.x << "," << c.y;
    }
}

TEST(CursorPainter, HalfSizeAveragesBlocks) {
    // 4x2 cursor: left 2x2 opaque white, right 2x2 with one opaque red pixel of four.
    TCursorImage c = Cursor(4, 2, 0);
    // Pixels run row by row, 4 to a row, so indices 4 and 5 lie below 0 and 1.
    c.Pixels[0] = c.Pixels[1] = c.Pixels[4] = c.Pixels[5] = 0xffffffff;
    c.Pixels[2] = 0xffff0000;
    const std::vector<uint32_t> half = TCursorPainter::Scale(c.Pixels, 4, 2, 2, 1);
    ASSERT_EQ(half.size(), 2u);
    EXPECT_EQ(half[0], 0xffffffffu);
    EXPECT_EQ(half[1], 0x40400000u); // a quarter of the area, premultiplied stays consistent

    TCanvasBuffer frame(3, 2);
    TCursorPainter painter;
    painter.Paint(c, frame.Canvas(), 1, 1, 2, 1);
    EXPECT_EQ(frame.At(1, 1), (TBgr{255, 255, 255}));
    EXPECT_EQ(frame.At(2, 1), (TBgr{0, 0, 64}));
    EXPECT_EQ(frame.At(0, 0), (TBgr{0, 0, 0}));
}

TEST(CursorPainter, RescalesWhenTheShapeChanges) {
    TCanvasBuffer frame(4, 4);
    TCursorPainter painter;
    // Both images have the same size and target size, and Cursor() sets no serial; only the pixels
    // differ. Scaled pixels reused on matching sizes alone would leave the second paint red.
    painter.Paint(Cursor(4, 4, 0xffff0000), frame.Canvas(), 0, 0, 2, 2);
    EXPECT_EQ(frame.At(0, 0), (TBgr{0, 0, 255}));
    painter.Paint(Cursor(4, 4, 0xff00ff00), frame.Canvas(), 0, 0, 2, 2);
    EXPECT_EQ(frame.At(0, 0), (TBgr{0, 255, 0}));
}
