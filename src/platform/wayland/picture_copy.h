#pragma once

#include "platform/screen_grabber.h"

#include <QSize>
#include <cstdint>

// The 4-byte pixel layouts a screen-cast stream may deliver, named by byte order in memory.
enum class TStreamPixelFormat { BGRx, BGRA, RGBx, RGBA };

// A picture as a stream buffer holds it.
struct TStreamPicture {
    const uint8_t* Data = nullptr;
    int Width = 0;
    int Height = 0;
    int Stride = 0; // bytes from one row to the next
    TStreamPixelFormat Format = TStreamPixelFormat::BGRx;
};

// The part of `picture` that `crop` names, clamped into the picture; empty when nothing is left.
TScreenRect ClampCrop(const TStreamPicture& picture, const TScreenRect& crop);

// Copies the clamped crop of `picture` to `target` (destStride bytes a row) as blue, green, red,
// unused bytes, top row first, and returns the rectangle copied (its Width and Height are the
// target's size; empty: nothing copied). The target must hold that many rows and columns.
TScreenRect CopyStreamPicture(const TStreamPicture& picture, const TScreenRect& crop,
                              uint8_t* target, int targetStride);

// The part of a picture of `pictureSize` that shows what `rect` showed on the monitor of
// `monitorSize` the recording started with: `rect` itself while the sizes agree, else scaled
// (the stream changed size). At least 1 by 1.
TScreenRect MapIntoPicture(const TScreenRect& rect, QSize monitorSize, QSize pictureSize);
