/*
 * Draws a premultiplied cursor image over a canvas, resizing it first when the wanted size differs
 * from its own. Paint checks the image, gets the pixels either directly or through Scaled, clips
 * the rectangle and blends pixel by pixel. Scaled keeps its last result together with the source
 * it came from, so an unchanged cursor is resized once rather than for each frame.
 */
#include "engine/cursor_painter.h"

#include <algorithm>
#include <cmath>

namespace {
// Index is a source row or column, Weight its share of one destination pixel; the weights of a
// pixel add up to about 1.
struct TTap {
    int Index;
    double Weight;
};

// For each destination pixel of a row or column, the source pixels it covers with the
// covered fraction of each.
std::vector<std::vector<TTap>> AreaTaps(int sourceSize, int destinationSize) {
    std::vector<std::vector<TTap>> taps(static_cast<size_t>(destinationSize));
    // Going from 3 to 2 pixels the step is 1.5: the first pixel takes 2/3 of source 0 and 1/3 of
    // source 1, the second 1/3 of source 1 and 2/3 of source 2.
    const double step = double(sourceSize) / destinationSize;
    for (int d = 0; d < destinationSize; ++d) {
        const double begin = d * step;
        const double end = begin + step;
        for (int s = int(std::floor(begin)); s < sourceSize && s < end; ++s) {
            const double covered = std::min<double>(end, s + 1) - std::max<double>(begin, s);
            // Drops slivers that exist only through floating-point error at a pixel's edge.
            if (covered > 1e-9)
                taps[size_t(d)].push_back({s, covered / step});
        }
    }
    return taps;
}
} // namespace

std::vector<uint32_t> TCursorPainter::Scale(const std::vector<uint32_t>& pixels, int width,
                                            int height, int newWidth, int newHeight) {
    std::vector<uint32_t> result(size_t(newWidth) * newHeight);
    if (width <= 0 || height <= 0 || newWidth <= 0 || newHeight <= 0)
        return result;
    const auto columns = AreaTaps(width, newWidth);
    const auto rows = AreaTaps(height, newHeight);
    for (int y = 0; y < newHeight; ++y) {
        for (int x = 0; x < newWidth; ++x) {
            double sum[4] = {0, 0, 0, 0};
            for (const TTap& row : rows[size_t(y)])
                for (const TTap& column : columns[size_t(x)]) {
                    const uint32_t p = pixels[size_t(row.Index) * width + column.Index];
                    // A source pixel's share of the area is its row share times its column share.
                    // Averaging alpha and colour alike is right only because the colours are
                    // premultiplied.
                    const double w = row.Weight * column.Weight;
                    for (int c = 0; c < 4; ++c)
                        sum[c] += w * double((p >> (8 * c)) & 0xff);
                }
            uint32_t out = 0;
            for (int c = 0; c < 4; ++c)
                out |= uint32_t(std::clamp(std::lround(sum[c]), 0l, 255l)) << (8 * c);
            result[size_t(y) * newWidth + x] = out;
        }
    }
    return result;
}

const std::vector<uint32_t>& TCursorPainter::Scaled(const TCursorImage& cursor, int width,
                                                    int height) {
    // The cheap size tests come first; the pixels are compared by content, so a new shape of the
    // same size is noticed. The returned reference holds the result only until the next call with
    // another shape or size.
    if (width == FScaledWidth && height == FScaledHeight && cursor.Width == FSourceWidth &&
        cursor.Height == FSourceHeight && cursor.Pixels == FSourcePixels)
        return FScaled;
    FSourcePixels = cursor.Pixels;
    FSourceWidth = cursor.Width;
    FSourceHeight = cursor.Height;
    FScaledWidth = width;
    FScaledHeight = height;
    FScaled = Scale(cursor.Pixels, cursor.Width, cursor.Height, width, height);
    return FScaled;
}

void TCursorPainter::Paint(const TCursorImage& cursor, const TCanvasView& canvas, int x, int y,
                           int width, int height) {
    // The blending loop indexes the pixels unchecked, so their count must match the stated size. A
    // size scaled down to 0 draws nothing.
    if (width <= 0 || height <= 0 || cursor.Width <= 0 || cursor.Height <= 0 ||
        cursor.Pixels.size() != size_t(cursor.Width) * cursor.Height)
        return;
    const bool sameSize = width == cursor.Width && height == cursor.Height;
    const std::vector<uint32_t>& pixels = sameSize ? cursor.Pixels : Scaled(cursor, width, height);

    // Clipped in 64 bits so that x + width cannot overflow. With x = -5 and width 32, columns 0 to
    // 26 are drawn, starting at source column 5.
    const int64_t left = std::max<int64_t>(x, 0);
    const int64_t top = std::max<int64_t>(y, 0);
    const int64_t right = std::min<int64_t>(int64_t(x) + width, canvas.Width);
    const int64_t bottom = std::min<int64_t>(int64_t(y) + height, canvas.Height);
    for (int64_t row = top; row < bottom; ++row) {
        const uint32_t* source = pixels.data() + size_t(row - y) * width;
        uint8_t* out = canvas.Pixel(int(left), int(row));
        for (int64_t col = left; col < right; ++col, out += 3) {
            const uint32_t p = source[col - x];
            const uint32_t alpha = p >> 24;
            if (alpha == 0)
                continue;
            const uint32_t keep = 255 - alpha;
            // Premultiplied: colour + background * (1 - alpha).
            for (int c = 0; c < 3; ++c) {
                const uint32_t colour = (p >> (8 * c)) & 0xff;
                // Adding 127 rounds the division. Alpha 128, colour 100 over background 200: keep
                // is 127, the background gives 100 and the result is 200. The cap stops a sum
                // above 255 from wrapping round.
                out[c] = uint8_t(std::min<uint32_t>(255, colour + (out[c] * keep + 127) / 255));
            }
        }
    }
}
