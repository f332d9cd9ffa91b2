/*
 * Checks where watermarks are placed and what they leave on the pixels. The first test works on
 * rectangles alone; the others paint on a plain canvas and compare single pixels or whole columns
 * with a bitmap, a fill colour or a reference drawing. Text drawing also takes a size cache that
 * the caller owns: it is filled at the first draw, reused after that, and measured again after
 * Reset. Each painter lives in an inner scope or a helper, so painting has ended before the pixels
 * are read.
 */
#include "options/watermark.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// A 400x300 frame with a 300x240 picture drawn centred in it.
const QRect kFrame(0, 0, 400, 300);
// QRect's right() and bottom() name the last pixel inside, here 349 and 269, so the edge just past
// the picture is at 350 and 270.
const QRect kPicture(50, 30, 300, 240);

QImage Canvas(QColor fill = Qt::black) {
    QImage image(kFrame.size(), QImage::Format_RGB32);
    image.fill(fill);
    return image;
}

// The colour has red in its lowest byte: 0x0000FF draws red, as the text test below confirms by
// counting red pixels.
TFontRecord TextFont(uint32_t color = 0x0000FF) {
    TFontRecord f;
    f.Name = "DejaVu Sans";
    f.Height = -20;
    f.Size = 15;
    f.Size = 15;
    f.Color = color;
    return f;
}

// The columns of `image` that differ from `reference` anywhere.
QList<int> ChangedColumns(const QImage& image, const QImage& reference) {
    QList<int> columns;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (image.pixel(x, y) != reference.pixel(x, y)) {
                columns << x;
                break;
            }
    return columns;
}

} // namespace

TEST(WatermarkRect, PlacesItemsByAlignmentAndMargin) {
    const int big = 2147483647;
    // Bottom-right: x = 350 - 10 - 40 = 300 and y = 270 - 5 - 20 = 245. Centred with width 41:
    // (300 - 41) / 2 = 129, so x = 179. Right-aligned with margin 280: the item would span 30 to
    // 70, and cutting it at the picture's left edge 50 leaves 20 columns. A negative left margin
    // is not cut: 50 - 60 = -10.
    const struct {
        const char* name;
        int hor, ver, horMargin, verMargin, w, h;
        QRect expected;
    } cases[] = {
        {"top-left with margins", 0, 0, 10, 5, 40, 20, QRect(60, 35, 40, 20)},
        {"bottom-right with margins", 2, 2, 10, 5, 40, 20, QRect(300, 245, 40, 20)},
        {"centre ignores margins", 1, 1, 99, 99, 40, 20, QRect(180, 140, 40, 20)},
        {"centre rounds toward zero", 1, 1, 0, 0, 41, 21, QRect(179, 139, 41, 21)},
        {"centre wider than picture", 1, 1, 0, 0, 320, 260, QRect(50, 30, 300, 240)},
        {"right wider than picture", 2, 0, 0, 0, 500, 20, QRect(50, 30, 300, 20)},
        {"right, margin pushes past the left edge", 2, 0, 280, 0, 40, 20, QRect(50, 30, 20, 20)},
        {"left wider than picture", 0, 0, 0, 0, 500, 20, QRect(50, 30, 300, 20)},
        {"bottom taller than picture", 0, 2, 0, 0, 10, 400, QRect(50, 30, 10, 240)},
        {"other alignments are left/top", 7, -1, 3, 4, 10, 10, QRect(53, 34, 10, 10)},
        {"negative margin leaves the picture", 0, 0, -60, 0, 40, 20, QRect(-10, 30, 40, 20)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WatermarkRect(c.hor, c.ver, c.horMargin, c.verMargin, c.w, c.h, kFrame, kPicture),
                  c.expected)
            << c.name;

    // No room: the rectangle is empty or lies outside the frame, however large the margin.
    const struct {
        // The extreme margins are the limits of int, where a plain 50 + 2147483647 would overflow.
        // The smallest int is written -big - 1 because its magnitude does not fit in an int. With
        // margin 400 a left item starts at 450, past the frame's last column 399.
        int hor, margin;
    } outside[] = {{0, 400}, {0, big}, {0, -big - 1}, {2, big}, {2, -big - 1}, {2, 400}};
    for (const auto& c : outside) {
        const QRect r = WatermarkRect(c.hor, c.hor, c.margin, c.margin, 40, 20, kFrame, kPicture);
        EXPECT_TRUE(r.isEmpty() || !kFrame.intersects(r)) << c.hor << " " << c.margin;
    }
    // A picture filling the frame.
    EXPECT_EQ(WatermarkRect(2, 2, 0, 0, 10, 10, kFrame, kFrame), QRect(390, 290, 10, 10));
}

TEST(DrawImageWatermark, CopiesUnscaledAndCutsAtThePictureEdge) {
    // Every column of the bitmap has its own colour.
    QImage bitmap(500, 20, QImage::Format_RGB32);
    // Red alone repeats after 256 columns, so green carries the high part of x: column 299 has red
    // 43 and green 1. A scaled or shifted copy would therefore show other colours at the sampled
    // points.
    for (int x = 0; x < bitmap.width(); ++x)
        for (int y = 0; y < bitmap.height(); ++y)
            bitmap.setPixel(x, y, qRgb(x & 0xFF, x >> 8, y * 10));
    QImage canvas = Canvas();
    {
        QPainter p(&canvas);
        DrawImageWatermark(p, bitmap, 2, 2, 0, 0, kPicture); // right-aligned, wider than picture
    }
    // Starts at the picture's left edge and shows the bitmap's left part.
    const int top = kPicture.bottom() + 1 - 20;
    for (int x : {0, 1, 150, 299})
        for (int y : {0, 19})
            EXPECT_EQ(canvas.pixel(kPicture.left() + x, top + y), bitmap.pixel(x, y))
                << x << "," << y;
    // One pixel beyond the left, right and upper edges must still be black, which shows that the
    // 200 surplus columns were cut and not painted outside the picture.
    EXPECT_EQ(canvas.pixel(kPicture.left() - 1, top), qRgb(0, 0, 0));
    EXPECT_EQ(canvas.pixel(kPicture.right() + 1, top), qRgb(0, 0, 0));
    EXPECT_EQ(canvas.pixel(kPicture.left(), top - 1), qRgb(0, 0, 0));

    // A bitmap with transparency keeps what lies under it.
    QImage logo(10, 10, QImage::Format_ARGB32);
    // A new QImage has undefined contents, so it is cleared before the one opaque pixel is set.
    logo.fill(Qt::transparent);
    logo.setPixel(5, 5, qRgba(0, 255, 0, 255));
    QImage grey = Canvas(Qt::gray);
    {
        QPainter p(&grey);
        DrawImageWatermark(p, logo, 0, 0, 0, 0, kPicture);
    }
    EXPECT_EQ(grey.pixel(kPicture.left(), kPicture.top()), QColor(Qt::gray).rgb());
    EXPECT_EQ(grey.pixel(kPicture.left() + 5, kPicture.top() + 5), qRgb(0, 255, 0));
}

TEST(DrawTextWatermark, DrawsOverTheImageInsideItsRectangle) {
    QImage blue(120, 40, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    QImage canvas = Canvas();
    TTextExtent extent;
    {
        QPainter p(&canvas);
        DrawImageWatermark(p, blue, 0, 0, 0, 0, kPicture);
        DrawTextWatermark(p, 0, 0, 0, 0, "MMM", TextFont(0x0000FF), kPicture, extent);
    }
    // The metrics are taken for the canvas as paint device, so that they use the same resolution
    // as the drawing they are compared with.
    const QFontMetrics metrics(TextFont().ToQFont(), &canvas);
    EXPECT_EQ(extent.Width, metrics.horizontalAdvance("MMM"));
    EXPECT_EQ(extent.Height, metrics.height());
    // The loop below expects blue everywhere outside the text, so the text must be narrower than
    // the blue image.
    ASSERT_LT(extent.Width, 120);
    int red = 0;
    for (int x = 0; x < 120; ++x)
        for (int y = 0; y < 40; ++y) {
            const QRgb c = canvas.pixel(kPicture.left() + x, kPicture.top() + y);
            const bool inText = x < extent.Width && y < extent.Height;
            // Smoothed glyph edges blend red with the blue below; the thresholds count the pixels
            // that are nearly pure red.
            if (qRed(c) > 200 && qBlue(c) < 50)
                ++red;
            if (!inText) { // nothing outside the text's rectangle; the background stays clear
                ASSERT_EQ(c, qRgb(0, 0, 255)) << x << "," << y;
            }
        }
    EXPECT_GT(red, 30);
}

TEST(DrawTextWatermark, MeasuresOnceAndClipsToTheCachedExtent) {
    TTextExtent extent;
    QImage first = Canvas();
    {
        QPainter p(&first);
        DrawTextWatermark(p, 0, 0, 0, 0, "ii", TextFont(0xFFFFFF), kPicture, extent);
    }
    // Taken before the second draw, since the same extent object is passed on and would show a new
    // measurement.
    const int width = extent.Width, height = extent.Height;
    ASSERT_GT(width, 0);
    // Another text with the same cache keeps the old size and is cut to it.
    QImage second = Canvas();
    {
        QPainter p(&second);
        DrawTextWatermark(p, 0, 0, 0, 0, "WWWWWWWW", TextFont(0xFFFFFF), kPicture, extent);
    }
    EXPECT_EQ(extent.Width, width);
    EXPECT_EQ(extent.Height, height);
    const QList<int> columns = ChangedColumns(second, Canvas());
    ASSERT_FALSE(columns.isEmpty());
    EXPECT_GE(columns.first(), kPicture.left());
    // Eight wide letters need far more room than "ii", so without the cut they would change
    // columns to the right of this limit.
    EXPECT_LT(columns.last(), kPicture.left() + width);

    // After a reset it is measured again.
    extent.Reset();
    QImage third = Canvas();
    {
        QPainter p(&third);
        DrawTextWatermark(p, 0, 0, 0, 0, "WWWWWWWW", TextFont(0xFFFFFF), kPicture, extent);
    }
    EXPECT_GT(extent.Width, width);
}

TEST(DrawTextWatermark, AmpersandIsTheMnemonicPrefix) {
    const TFontRecord font = TextFont(0xFFFFFF);
    const auto render = [&](const QString& text) {
        QImage image = Canvas();
        TTextExtent extent;
        // A size that is already filled in is used as it stands, so no text is measured and "&"
        // cannot alter the rectangle. It matches the 200x40 rectangle in plain.
        extent.Width = 200; // same rectangle for every text
        extent.Height = 40;
        QPainter p(&image);
        DrawTextWatermark(p, 0, 0, 0, 0, text, font, kPicture, extent);
        return image;
    };
    // Reference drawing by Qt directly: without a mnemonic flag, drawText shows "&" as an ordinary
    // character.
    const auto plain = [&](const QString& text) {
        QImage image = Canvas();
        QPainter p(&image);
        p.setFont(font.ToQFont());
        p.setPen(Qt::white);
        p.drawText(QRect(kPicture.topLeft(), QSize(200, 40)), Qt::AlignLeft | Qt::AlignTop, text);
        return image;
    };
    // "&&" shows one "&".
    EXPECT_EQ(render("A&&B"), plain("A&B"));
    // A single "&" is hidden and underlines the next character: the only difference from the
    // plain text lies under that character.
    const QList<int> columns = ChangedColumns(render("&AB"), plain("AB"));
    ASSERT_FALSE(columns.isEmpty());
    const QFontMetrics metrics(font.ToQFont());
    // One pixel of tolerance on both sides allows for an underline or smoothing that reaches
    // slightly past the letter's advance width.
    EXPECT_GE(columns.first(), kPicture.left() - 1);
    EXPECT_LE(columns.last(), kPicture.left() + metrics.horizontalAdvance("A") + 1);
}
