/*
 * Draws the preview picture from the dialog's values, committed or not. The image file is checked
 * and loaded before any drawing, so a bad file ends the call with an error and a null picture,
 * even if there is a text to draw.
 */
#include "settings/watermark_preview_picture.h"

#include "options/text_extent.h"
#include "options/watermark.h"

#include <QFileInfo>
#include <QPainter>

TWatermarkPreviewPicture DrawWatermarkPreview(const TVideoSettingsValues& v) {
    TWatermarkPreviewPicture result;
    QImage bitmap;
    if (!v.ImageFileName.isEmpty()) {
        // Tested apart from loading, so that a missing file and a file that is no readable picture
        // give different errors.
        if (!QFileInfo(v.ImageFileName).isFile()) {
            result.Error = TWatermarkPreviewPicture::ImageFileMissing;
            return result;
        }
        if (!bitmap.load(v.ImageFileName)) {
            result.Error = TWatermarkPreviewPicture::ImageFileUnreadable;
            return result;
        }
        // As the recording's painter holds it: opaque pictures as plain pixel copies, others
        // blended by their alpha.
        bitmap = bitmap.convertToFormat(
            bitmap.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_BGR888);
    }

    // The frame format of a recording.
    QImage picture(WatermarkPreviewWidth, WatermarkPreviewHeight, QImage::Format_BGR888);
    picture.fill(QColor(0, 0, 128));
    const QRect pictureRect(0, 0, WatermarkPreviewWidth, WatermarkPreviewHeight);
    {
        // The block ends the painter before the picture is copied into the result; copying a
        // QImage that is still being painted on forces a deep copy.
        QPainter canvas(&picture);
        // Still null when no image file is named; the text is then drawn alone.
        if (!bitmap.isNull())
            DrawImageWatermark(canvas, bitmap, v.Image.HorAlign, v.Image.VerAlign,
                               int(v.Image.HorMargin), int(v.Image.VerMargin), pictureRect);
        if (!v.TextStr.isEmpty()) {
            TTextExtent extent; // -1, -1: measured in this font
            DrawTextWatermark(canvas, v.Text.HorAlign, v.Text.VerAlign, int(v.Text.HorMargin),
                              int(v.Text.VerMargin), v.TextStr, v.TextFont, pictureRect, extent);
        }
    }
    result.Picture = picture;
    return result;
}
