#pragma once

#include "settings/video_settings_values.h"

#include <QImage>
#include <QString>

// The preview picture's size and background (navy).
inline constexpr int WatermarkPreviewWidth = 640;
inline constexpr int WatermarkPreviewHeight = 480;

// The result of drawing a preview: the picture, or why there is none.
struct TWatermarkPreviewPicture {
    enum TError { None, ImageFileMissing, ImageFileUnreadable };
    QImage Picture;
    TError Error = None;
};

// Draws the watermarks of `values` (image file, text, their placements and the text font) on
// a 640 x 480 navy picture with the functions a recording draws its frames with: the image
// first, then the text over it. The text is measured anew in this font, into an extent of the
// preview's own, so that a running recording's cached measurement stays as it is.
// Any thread.
TWatermarkPreviewPicture DrawWatermarkPreview(const TVideoSettingsValues& values);
