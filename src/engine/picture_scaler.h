#pragma once

#include "engine/area_scaler.h"
#include "engine/canvas_view.h"
#include "platform/screen_grabber.h"

#include <cstdint>
#include <vector>

struct SwsContext;

// Draws a grabbed picture into a rectangle of a frame: a plain copy when the sizes match,
// an area-averaging shrink (TAreaScaler) when the picture gets smaller, else libswscale's
// area scaling. What each needs is kept between frames. One thread at a time.
class TPictureScaler {
public:
    TPictureScaler() = default;
    ~TPictureScaler();
    TPictureScaler(const TPictureScaler&) = delete;
    TPictureScaler& operator=(const TPictureScaler&) = delete;

    // `target` must lie inside the canvas; false (nothing drawn) otherwise or on failure.
    bool Draw(const TGrabbedImage& image, const TCanvasView& canvas, const TScreenRect& target);

    // Converts one row of 4-byte pixels to 3-byte pixels.
    static void CopyRow(const uint8_t* source, uint8_t* destination, int pixels);

private:
    TAreaScaler FArea;
    SwsContext* FContext = nullptr;
    std::vector<uint8_t> FScaled;
};
