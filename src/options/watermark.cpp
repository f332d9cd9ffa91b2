#include "options/watermark.h"

#include <QFontMetrics>
#include <algorithm>

namespace {

// Keeps coordinates from settings-file margins far from int overflow; such items land far
// outside any frame and come out empty.
constexpr int64_t kCoordinateLimit = int64_t(1) << 29;

int Bounded(int64_t v) {
    return int(std::clamp(v, -kCoordinateLimit, kCoordinateLimit));
}

// One axis of the placement: [low, high) of an item of `size` inside [near, far) of the
// picture, which starts at `pictureStart` and is `pictureSize` long.
void Place(int align, int64_t margin, int64_t size, int64_t near, int64_t far, int64_t pictureStart,
           int64_t pictureSize, int64_t& low, int64_t& high) {
    if (align == 1) {
        low = near + (pictureSize - size) / 2; // C++ division rounds toward zero
        high = low + size;
        low = std::max(low, pictureStart);
        high = std::min(high, pictureStart + pictureSize);
    } else if (align == 2) {
        high = far - margin;
        low = high - size;
        low = std::max(low, pictureStart);
    } else {
        low = near + margin;
        high = low + size;
        high = std::min(high, pictureStart + pictureSize);
    }
}

// The frame: the painter's window, which is the whole image unless a caller changed it.
QRect CanvasClip(const QPainter& canvas) {
    return canvas.window();
}

} // namespace

QRect WatermarkRect(int horAlign, int verAlign, int horMargin, int verMargin, int width, int height,
                    const QRect& clip, const QRect& picture) {
    // The picture is centred in the clip, so the same inset applies on opposite sides.
    const int64_t l = int64_t(clip.x()) + picture.x();
    const int64_t r = int64_t(clip.x()) + clip.width() - picture.x();
    const int64_t t = int64_t(clip.y()) + picture.y();
    const int64_t b = int64_t(clip.y()) + clip.height() - picture.y();
    int64_t left, right, top, bottom;
    Place(horAlign, horMargin, width, l, r, picture.x(), picture.width(), left, right);
    Place(verAlign, verMargin, height, t, b, picture.y(), picture.height(), top, bottom);
    const int x = Bounded(left), y = Bounded(top);
    return QRect(x, y, Bounded(right) - x, Bounded(bottom) - y);
}

void DrawImageWatermark(QPainter& canvas, const QImage& bitmap, int horAlign, int verAlign,
                        int horMargin, int verMargin, const QRect& picture) {
    if (bitmap.isNull())
        return;
    const QRect r = WatermarkRect(horAlign, verAlign, horMargin, verMargin, bitmap.width(),
                                  bitmap.height(), CanvasClip(canvas), picture);
    if (r.width() <= 0 || r.height() <= 0)
        return;
    canvas.save();
    // Opaque bitmaps are copied as they are; images with an alpha channel keep their
    // transparency instead of showing black.
    canvas.setCompositionMode(bitmap.hasAlphaChannel() ? QPainter::CompositionMode_SourceOver
                                                       : QPainter::CompositionMode_Source);
    canvas.drawImage(r.topLeft(), bitmap, QRect(0, 0, r.width(), r.height()));
    canvas.restore();
}

void DrawTextWatermark(QPainter& canvas, int horAlign, int verAlign, int horMargin, int verMargin,
                       const QString& text, const TFontRecord& font, const QRect& picture,
                       TTextExtent& extent) {
    canvas.save();
    canvas.setFont(font.ToQFont());
    canvas.setBackgroundMode(Qt::TransparentMode);
    canvas.setBrush(Qt::NoBrush);
    canvas.setPen(font.ToQColor());
    // Measured as the raw text, once per recording or preview, not per frame.
    if (extent.Width == -1 || extent.Height == -1) {
        const QFontMetrics metrics = canvas.fontMetrics();
        if (extent.Width == -1)
            extent.Width = metrics.horizontalAdvance(text);
        if (extent.Height == -1)
            extent.Height = metrics.height();
    }
    const QRect r = WatermarkRect(horAlign, verAlign, horMargin, verMargin, extent.Width,
                                  extent.Height, CanvasClip(canvas), picture);
    if (r.width() > 0 && r.height() > 0) {
        canvas.setClipRect(r, Qt::IntersectClip);
        canvas.drawText(r, Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic, text);
    }
    canvas.restore();
}
