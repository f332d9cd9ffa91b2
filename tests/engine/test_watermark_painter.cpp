/*
 * Paints image and text watermarks onto small grey frames and finds out from the pixels where they
 * landed. SetFields writes the shared options, the font and the stored text extent, which outlive
 * a test, so each test that paints a watermark calls it first. The painter reads the positions
 * when it paints, so one painter can serve several settings. PaddingIntact then checks that
 * painting stayed inside the frame's rows.
 */
#include "canvas_buffer.h"
#include "engine/watermark_painter.h"
#include "options/options.h"
#include "options/runtime_values.h"
#include "options/watermark_settings.h"

#include <gtest/gtest.h>

namespace {
const TBgr Grey{90, 90, 90};
const TBgr WatermarkColour{10, 200, 30}; // blue 10, green 200, red 30

// Watermark fields as a user would set them; the text in pure red.
void SetFields(int imageHor, int imageVer, int textHor, int textVer, const QString& text) {
    // Held until the function returns, so the fields and the font change together for anyone who
    // takes the same lock.
    auto lock = LockWatermarkFields();
    TOptions& o = Options();
    o.WMark_ImageHorAlign = imageHor;
    o.WMark_ImageVerAlign = imageVer;
    o.WMark_ImageHorAlignMargin = 6;
    o.WMark_ImageVerAlignMargin = 4;
    o.WMark_TextHorAlign = textHor;
    o.WMark_TextVerAlign = textVer;
    o.WMark_TextHorAlignMargin = 0;
    o.WMark_TextVerAlignMargin = 0;
    o.WMark_TextStr = text;
    TFontRecord font;
    font.Name = "DejaVu Sans";
    font.Height = -24;
    font.Size = 18;
    font.Color = 0x0000FF; // 0x00BBGGRR
    Runtime().WatermarkFont = font;
    // The measured text size is kept between paints; without this reset a text would be placed by
    // the width of the one before it.
    Runtime().TextWatermarkExtent.Reset();
}

QImage Bitmap(int width, int height) {
    QImage bitmap(width, height, QImage::Format_RGB32);
    // QColor takes red first while TBgr stores blue first, hence the reversed indexes.
    bitmap.fill(QColor(WatermarkColour[2], WatermarkColour[1], WatermarkColour[0]));
    return bitmap;
}

int Count(const TCanvasBuffer& frame, const TScreenRect& r, bool (*test)(const TBgr&)) {
    int n = 0;
    for (int y = r.Top; y < r.Top + r.Height; ++y)
        for (int x = r.Left; x < r.Left + r.Width; ++x)
            n += test(frame.At(x, y));
    return n;
}

// Thresholds instead of pure red, because smoothed glyph edges blend with what lies below. Grey
// fails on red (90) and the watermark colour on green (200), so neither background is counted.
bool Reddish(const TBgr& c) {
    return c[2] > 150 && c[1] < 120 && c[0] < 90;
}
} // namespace

TEST(WatermarkPainter, ImageAtItsAlignedPlaceFollowingFieldChanges) {
    const TScreenRect picture{22, 3, 500, 300}; // a 500x300 picture in a 544x306 frame
    const struct {
        int hor, ver;
        TScreenRect expected;
    } cases[] = {
        {0, 0, {22 + 6, 3 + 4, 40, 20}},
        {2, 2, {22 + 500 - 6 - 40, 3 + 300 - 4 - 20, 40, 20}},
        {1, 1, {22 + 230, 3 + 140, 40, 20}},
    };
    // Alignment 0 is the near edge plus the margin and 2 the far edge less margin and size: 22 +
    // 500 - 6 - 40 = 476 across. Alignment 1 centres and ignores the margin: (500 - 40) / 2 = 230.
    // All are offset by the picture's corner, not the frame's.
    TWatermarkPainter painter(Bitmap(40, 20), false);
    for (const auto& c : cases) {
        SetFields(c.hor, c.ver, 0, 0, QString());
        TCanvasBuffer frame(544, 306, Grey);
        painter.Paint(frame.Canvas(), picture);
        EXPECT_EQ(BoxOf(frame, WatermarkColour), c.expected) << c.hor << "," << c.ver;
        EXPECT_EQ(Count(frame, {0, 0, 544, 306},
                        [](const TBgr& p) { return p != Grey && p != WatermarkColour; }),
                  0);
        EXPECT_TRUE(frame.PaddingIntact());
    }
}

TEST(WatermarkPainter, TextLiesOverTheImage) {
    SetFields(0, 0, 0, 0, "MMMM");
    TWatermarkPainter painter(Bitmap(120, 60), true);
    TCanvasBuffer frame(320, 240, Grey);
    painter.Paint(frame.Canvas(), {0, 0, 320, 240});
    // Both sit at the top-left corner (the image 6, 4 in): red text pixels inside the image.
    EXPECT_GT(Count(frame, {6, 4, 120, 60}, Reddish), 20);
    EXPECT_GT(Count(frame, {6, 4, 120, 60}, [](const TBgr& p) { return p == WatermarkColour; }), 0);
    // The image ends at row 4 + 60 = 64, and the text must not reach below it either.
    EXPECT_EQ(Count(frame, {0, 64, 320, 176}, [](const TBgr& p) { return p != Grey; }), 0);
    EXPECT_TRUE(frame.PaddingIntact());
}

TEST(WatermarkPainter, TextMeasuredOnceAndNothingWithoutWatermarks) {
    SetFields(2, 2, 2, 2, "Marowen");
    TWatermarkPainter text(QImage(), true);
    TCanvasBuffer frame(320, 240, Grey);
    text.Paint(frame.Canvas(), {0, 0, 320, 240});
    const int width = Runtime().TextWatermarkExtent.Width;
    EXPECT_GT(width, 0);
    // The text sits in the bottom-right corner.
    const TScreenRect box = BoxOf(frame, TBgr{0, 0, 255});
    // The bound is one-sided because pure red leaves out blended edges, so the box can be narrower
    // than the measured width.
    EXPECT_GT(box.Left, 320 - width - 1);
    EXPECT_GT(box.Top, 150);
    {
        auto lock = LockWatermarkFields();
        Options().WMark_TextStr = "Marowen, a much longer text now";
    }
    text.Paint(frame.Canvas(), {0, 0, 320, 240});
    // Changing the text does not measure it again; that takes a Reset of the extent.
    EXPECT_EQ(Runtime().TextWatermarkExtent.Width, width); // kept for the recording

    TWatermarkPainter none(QImage(), false);
    TCanvasBuffer untouched(64, 48, Grey);
    none.Paint(untouched.Canvas(), {0, 0, 64, 48});
    EXPECT_EQ(BoxOf(untouched, Grey), (TScreenRect{0, 0, 64, 48}));
}
