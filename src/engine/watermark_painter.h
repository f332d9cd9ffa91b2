#pragma once

#include "engine/canvas_view.h"
#include "platform/screen_grabber.h"

#include "options/watermark_settings.h"

#include <QImage>
#include <functional>

class TTextExtent;

// Draws a recording's watermarks over its frames: the image (fixed when the recording
// started), then the text, with the alignments, margins, text and font as `source` gives
// them at each frame, so that changes made in the settings reach the running recording.
class TWatermarkPainter {
public:
    using TSource = std::function<TWatermarkSettings()>;

    // Any thread, before the first frame. A null bitmap means no image watermark. An empty
    // source: the options' fields (WatermarkSnapshot); a null extent: the program's cache.
    TWatermarkPainter(const QImage& bitmap, bool hasTextWatermark, TSource source = {},
                      TTextExtent* extent = nullptr);

    bool HasWork() const { return !FBitmap.isNull() || FHasText; }

    // Encoder thread; `picture` is where the grab was drawn in the frame.
    void Paint(const TCanvasView& canvas, const TScreenRect& picture);

private:
    QImage FBitmap;
    bool FHasText;
    TSource FSource;
    TTextExtent* FExtent;
};
