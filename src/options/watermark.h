#pragma once

#include "options/font_record.h"
#include "options/runtime_values.h"

#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>

// Rectangle of one watermark item of size width x height inside `picture` (the part of the
// frame the captured picture was drawn into, centred in `clip`, the whole frame).
// Alignment 1 centres (margin ignored), 2 aligns right/bottom, anything else left/top; the
// item is clipped to the picture on the side away from its alignment edge. The result may be
// empty (zero or negative width or height) when a margin leaves no room.
QRect WatermarkRect(int horAlign, int verAlign, int horMargin, int verMargin, int width, int height,
                    const QRect& clip, const QRect& picture);

// Copies the unscaled top-left part of `bitmap` into the item's rectangle; the part beyond
// the picture's edge is cut off. Any thread, one painter per thread.
void DrawImageWatermark(QPainter& canvas, const QImage& bitmap, int horAlign, int verAlign,
                        int horMargin, int verMargin, const QRect& picture);

// Draws `text` in `font`, transparent background, left-aligned and clipped to its rectangle;
// "&" is the mnemonic prefix ("&&" shows "&", "&x" underlines x). The item size is `extent`,
// measured on the first call after a reset. Any thread, one painter per thread.
void DrawTextWatermark(QPainter& canvas, int horAlign, int verAlign, int horMargin, int verMargin,
                       const QString& text, const TFontRecord& font, const QRect& picture,
                       TTextExtent& extent = Runtime().TextWatermarkExtent);
