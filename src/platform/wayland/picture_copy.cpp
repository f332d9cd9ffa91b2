/*
 * Cuts a rectangle out of a stream picture and rewrites its pixels in one byte order.
 * CopyStreamPicture relies on ClampCrop to keep its row and column arithmetic inside the picture.
 * MapIntoPicture works on coordinates alone and does not clamp its result.
 */
#include "platform/wayland/picture_copy.h"

#include <algorithm>
#include <cmath>
#include <cstring>

TScreenRect ClampCrop(const TStreamPicture& picture, const TScreenRect& crop) {
    const int64_t left = std::clamp<int64_t>(crop.Left, 0, picture.Width);
    const int64_t top = std::clamp<int64_t>(crop.Top, 0, picture.Height);
    // The sum is made in 64 bits because Left + Width may exceed an int. With Left -10 and Width
    // 100 the edges become 0 and 90, so 90 columns remain; a negative width gives right == left,
    // hence an empty result.
    const int64_t right = std::clamp<int64_t>(int64_t(crop.Left) + crop.Width, left, picture.Width);
    const int64_t bottom =
        std::clamp<int64_t>(int64_t(crop.Top) + crop.Height, top, picture.Height);
    if (right <= left || bottom <= top)
        return {};
    return {int(left), int(top), int(right - left), int(bottom - top)};
}

TScreenRect CopyStreamPicture(const TStreamPicture& picture, const TScreenRect& crop,
                              uint8_t* target, int targetStride) {
    if (!picture.Data || !target || picture.Stride < picture.Width * 4)
        return {};
    const TScreenRect part = ClampCrop(picture, crop);
    if (part.Width <= 0)
        return {};
    const size_t rowBytes = size_t(part.Width) * 4;
    const bool swapRedBlue =
        picture.Format == TStreamPixelFormat::RGBx || picture.Format == TStreamPixelFormat::RGBA;
    for (int y = 0; y < part.Height; ++y) {
        const uint8_t* from =
            picture.Data + size_t(part.Top + y) * size_t(picture.Stride) + size_t(part.Left) * 4;
        uint8_t* to = target + size_t(y) * size_t(targetStride);
        if (!swapRedBlue) {
            std::memcpy(to, from, rowBytes);
            continue;
        }
        for (int x = 0; x < part.Width; ++x, from += 4, to += 4) {
            // Bytes 0 and 2 trade places; the fourth is carried over unchanged.
            to[0] = from[2];
            to[1] = from[1];
            to[2] = from[0];
            to[3] = from[3];
        }
    }
    return part;
}

namespace {

int64_t Scale(int64_t value, int64_t to, int64_t from) {
    return std::llround(double(value) * double(to) / double(from));
}

} // namespace

TScreenRect MapIntoPicture(const TScreenRect& rect, QSize monitorSize, QSize pictureSize) {
    if (monitorSize == pictureSize || monitorSize.isEmpty())
        return rect;
    const int64_t w = pictureSize.width(), h = pictureSize.height();
    const int64_t mw = monitorSize.width(), mh = monitorSize.height();
    // Rounding can bring a thin rectangle to nothing: width 1 from a 3840 monitor to a 960 picture
    // is 0.25, rounded to 0, then raised to 1.
    return {int(Scale(rect.Left, w, mw)), int(Scale(rect.Top, h, mh)),
            std::max(1, int(Scale(rect.Width, w, mw))),
            std::max(1, int(Scale(rect.Height, h, mh)))};
}
