#include "engine/picture_scaler.h"

#include <cstring>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

TPictureScaler::~TPictureScaler() {
    sws_freeContext(FContext);
}

void TPictureScaler::CopyRow(const uint8_t* source, uint8_t* destination, int pixels) {
    int x = 0;
    // Four pixels at a time: 16 bytes in, 12 bytes out as three words.
    for (; x + 4 <= pixels; x += 4, source += 16, destination += 12) {
        uint32_t p[4];
        std::memcpy(p, source, 16);
        const uint32_t out[3] = {
            (p[0] & 0xffffffu) | (p[1] << 24),
            ((p[1] >> 8) & 0xffffu) | (p[2] << 16),
            ((p[2] >> 16) & 0xffu) | (p[3] << 8),
        };
        std::memcpy(destination, out, 12);
    }
    for (; x < pixels; ++x, source += 4, destination += 3) {
        destination[0] = source[0];
        destination[1] = source[1];
        destination[2] = source[2];
    }
}

bool TPictureScaler::Draw(const TGrabbedImage& image, const TFrameCanvas& canvas,
                          const TScreenRect& target) {
    if (!image.Data || image.Width <= 0 || image.Height <= 0 || target.Width <= 0 ||
        target.Height <= 0 || target.Left < 0 || target.Top < 0 ||
        int64_t(target.Left) + target.Width > canvas.Width ||
        int64_t(target.Top) + target.Height > canvas.Height)
        return false;

    if (image.Width == target.Width && image.Height == target.Height) {
        for (int y = 0; y < target.Height; ++y)
            CopyRow(image.Data + int64_t(y) * image.BytesPerLine,
                    canvas.Pixel(target.Left, target.Top + y), target.Width);
        return true;
    }

    FContext = sws_getCachedContext(
        FContext, image.Width, image.Height, AV_PIX_FMT_BGR0, target.Width, target.Height,
        AV_PIX_FMT_BGR24, SWS_AREA | SWS_FULL_CHR_H_INT | SWS_FULL_CHR_H_INP | SWS_ACCURATE_RND,
        nullptr, nullptr, nullptr);
    if (!FContext)
        return false;
    // The scaler may write whole vector blocks past a row's end: give it a buffer of its own
    // with padded rows rather than the frame, whose border must stay black.
    const int scaledStride = (target.Width * 3 + 63) / 64 * 64 + 64;
    FScaled.resize(size_t(scaledStride) * target.Height + 128);
    uint8_t* scaled = FScaled.data() + (64 - reinterpret_cast<uintptr_t>(FScaled.data()) % 64);
    const uint8_t* sourcePlanes[4] = {image.Data, nullptr, nullptr, nullptr};
    const int sourceStrides[4] = {image.BytesPerLine, 0, 0, 0};
    uint8_t* destinationPlanes[4] = {scaled, nullptr, nullptr, nullptr};
    const int destinationStrides[4] = {scaledStride, 0, 0, 0};
    if (sws_scale(FContext, sourcePlanes, sourceStrides, 0, image.Height, destinationPlanes,
                  destinationStrides) != target.Height)
        return false;
    for (int y = 0; y < target.Height; ++y)
        std::memcpy(canvas.Pixel(target.Left, target.Top + y), scaled + size_t(y) * scaledStride,
                    size_t(target.Width) * 3);
    return true;
}
