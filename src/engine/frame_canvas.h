#pragma once

#include <cstdint>

// A frame in memory that the caller owns: 3 bytes per pixel in blue, green, red order, top
// row first, rows BytesPerLine apart.
struct TFrameCanvas {
    uint8_t* Data = nullptr;
    int Width = 0;
    int Height = 0;
    int BytesPerLine = 0;

    uint8_t* Pixel(int x, int y) const { return Data + int64_t(y) * BytesPerLine + int64_t(x) * 3; }
};
