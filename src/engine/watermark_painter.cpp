/*
 * Draws the image and text watermarks straight into each frame's memory. The constructor fixes the
 * bitmap and whether there is text; Paint asks the source for everything else anew at each frame.
 */
#include "engine/watermark_painter.h"

#include "options/runtime_values.h"
#include "options/watermark.h"
#include "options/watermark_settings.h"

#include <QPainter>

TWatermarkPainter::TWatermarkPainter(const QImage& bitmap, bool hasTextWatermark, TSource source,
                                     TTextExtent* extent)
    : FHasText(hasTextWatermark), FSource(source ? std::move(source) : TSource(&WatermarkSnapshot)),
      FExtent(extent ? extent : &Runtime().TextWatermarkExtent) {
    // In the frame's own pixel format an opaque bitmap is drawn by plain row copies.
    if (!bitmap.isNull())
        FBitmap = bitmap.convertToFormat(
            bitmap.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_BGR888);
}

void TWatermarkPainter::Paint(const TCanvasView& canvas, const TScreenRect& picture) {
    if (!HasWork() || !canvas.Data)
        return;
    // Painting over the whole frame touches only the items' rectangles.
    QImage frame(canvas.Data, canvas.Width, canvas.Height, canvas.BytesPerLine,
                 QImage::Format_BGR888);
    // The QImage wraps canvas.Data without copying it, so what is painted lands in the canvas
    // itself and nothing has to be written back.
    QPainter painter(&frame);
    // Fetched once per frame, so that image and text are placed from the same set of settings even
    // if the source changes meanwhile.
    const TWatermarkSettings s = FSource();
    const QRect pictureRect(picture.Left, picture.Top, picture.Width, picture.Height);
    if (!FBitmap.isNull())
        DrawImageWatermark(painter, FBitmap, s.ImageHorAlign, s.ImageVerAlign,
                           s.ImageHorAlignMargin, s.ImageVerAlignMargin, pictureRect);
    if (FHasText)
        DrawTextWatermark(painter, s.TextHorAlign, s.TextVerAlign, s.TextHorAlignMargin,
                          s.TextVerAlignMargin, s.TextStr, s.Font, pictureRect, *FExtent);
}
