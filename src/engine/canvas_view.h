#pragma once

#include <cstdint>

// A view of a frame in memory that someone else owns (the frame input's canvas, a test
// buffer): 3 bytes per pixel in blue, green, red order, top row first, rows BytesPerLine apart.
struct TCanvasView {
    uint8_t* Data = nullptr;
    int Width = 0;
    int Height = 0;
    int BytesPerLine = 0;

    uint8_t* Pixel(int x, int y) const { return Data + int64_t(y) * BytesPerLine + int64_t(x) * 3; }
};
