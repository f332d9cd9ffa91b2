#pragma once

#include "engine/canvas_view.h"
#include "platform/screen_grabber.h"

#include <cstdint>
#include <vector>

// Blends the mouse cursor into a frame with its alpha, scaled when the picture is. The scaled
// image is kept while the cursor's shape and the size stay the same.
// One thread at a time.
class TCursorPainter {
public:
    // Draws `cursor` with its top-left at (x, y) of the canvas at width by height pixels;
    // what falls outside the canvas is clipped.
    void Paint(const TCursorImage& cursor, const TCanvasView& canvas, int x, int y, int width,
               int height);

    // Area-averaging resize of premultiplied 0xAARRGGBB pixels.
    static std::vector<uint32_t> Scale(const std::vector<uint32_t>& pixels, int width, int height,
                                       int newWidth, int newHeight);

private:
    const std::vector<uint32_t>& Scaled(const TCursorImage& cursor, int width, int height);

    std::vector<uint32_t> FSourcePixels; // what FScaled was made from
    int FSourceWidth = 0;
    int FSourceHeight = 0;
    int FScaledWidth = 0;
    int FScaledHeight = 0;
    std::vector<uint32_t> FScaled;
};
