/*
 * Gives engine tests a picture in memory that they can draw on through a canvas view and then
 * check pixel by pixel. Pixels are three bytes in blue, green, red order, and each row is followed
 * by marked padding, so a write past a row's end can be noticed. The free functions below compare
 * colours with a tolerance and find where a colour was drawn.
 */
#pragma once

#include "engine/canvas_view.h"
#include "platform/screen_grabber.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

using std::size_t;

// A BGR24 frame for tests, with padding after every row that nothing may touch.
class TCanvasBuffer {
public:
    static constexpr int Padding = 16;
    static constexpr uint8_t PaddingByte = 0xA5;

    // A width of 10 gives a stride of 30 + 16 = 46. All bytes first get the padding value, then
    // Fill() overwrites the pixels only.
    TCanvasBuffer(int width, int height, std::array<uint8_t, 3> fill = {0, 0, 0})
        : FWidth(width), FHeight(height), FStride(width * 3 + Padding),
          FBytes(size_t(FStride) * height, PaddingByte) {
        Fill(fill);
    }

    // The view points into FBytes and must not outlive this buffer.
    TCanvasView Canvas() { return {FBytes.data(), FWidth, FHeight, FStride}; }

    void Fill(std::array<uint8_t, 3> bgr) {
        for (int y = 0; y < FHeight; ++y)
            for (int x = 0; x < FWidth; ++x)
                Set(x, y, bgr);
    }
    // Coordinates are not checked; they must lie inside the frame.
    void Set(int x, int y, std::array<uint8_t, 3> bgr) {
        uint8_t* p = &FBytes[size_t(y) * FStride + size_t(x) * 3];
        p[0] = bgr[0];
        p[1] = bgr[1];
        p[2] = bgr[2];
    }
    std::array<uint8_t, 3> At(int x, int y) const {
        const uint8_t* p = &FBytes[size_t(y) * FStride + size_t(x) * 3];
        return {p[0], p[1], p[2]};
    }
    bool PaddingIntact() const {
        for (int y = 0; y < FHeight; ++y)
            for (int i = FWidth * 3; i < FStride; ++i)
                if (FBytes[size_t(y) * FStride + size_t(i)] != PaddingByte)
                    return false;
        return true;
    }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }

private:
    // FBytes is sized from FStride, and members are initialised in the order declared here, so it
    // has to stay last.
    int FWidth;
    int FHeight;
    int FStride;
    std::vector<uint8_t> FBytes;
};

using TBgr = std::array<uint8_t, 3>;

// Whether two colours differ by at most `tolerance` in every channel.
inline bool Near(const TBgr& a, const TBgr& b, int tolerance) {
    for (int c = 0; c < 3; ++c)
        if (a[size_t(c)] - b[size_t(c)] > tolerance || b[size_t(c)] - a[size_t(c)] > tolerance)
            return false;
    return true;
}

// The bounding box of the pixels of one colour; empty when there are none.
inline TScreenRect BoxOf(const TCanvasBuffer& frame, const TBgr& colour) {
    // right stays -1 when nothing matches. A single pixel at (4, 7) gives {4, 7, 1, 1}.
    int left = frame.Width(), top = frame.Height(), right = -1, bottom = -1;
    for (int y = 0; y < frame.Height(); ++y)
        for (int x = 0; x < frame.Width(); ++x)
            if (frame.At(x, y) == colour) {
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            }
    return right < 0 ? TScreenRect{} : TScreenRect{left, top, right - left + 1, bottom - top + 1};
}
