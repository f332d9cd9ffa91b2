/*
 * Allocates one block of pixels whose rows are padded to a fixed alignment and which lives exactly
 * as long as the canvas. Images handed out are views into that block, so nothing is copied.
 */
#include "media/frame_canvas.h"

extern "C" {
#include <libavutil/mem.h>
}

#include <cstring>
#include <new>

namespace {
// 64-byte rows keep the SIMD paths of libswscale on aligned loads.
constexpr int RowAlignment = 64;
} // namespace

TFrameCanvas::TFrameCanvas(int AWidth, int AHeight, int ABitsPerPixel)
    : FWidth(AWidth > 0 ? AWidth : 1), FHeight(AHeight > 0 ? AHeight : 1),
      FBitsPerPixel(ABitsPerPixel == 32 ? 32 : 24) {
    const int64_t rowBytes = int64_t(FWidth) * (FBitsPerPixel / 8);
    // Rounds up to the next multiple of 64: 100 pixels at 24 bits need 300 bytes, and (300 + 63) /
    // 64 * 64 gives 320.
    FBytesPerLine = int((rowBytes + RowAlignment - 1) / RowAlignment * RowAlignment);
    FData = static_cast<uint8_t*>(av_malloc(size_t(BytesPerFrame())));
    if (!FData)
        throw std::bad_alloc();
    Clear();
}

TFrameCanvas::~TFrameCanvas() {
    av_free(FData);
}

QImage TFrameCanvas::Image() {
    return QImage(FData, FWidth, FHeight, FBytesPerLine,
                  FBitsPerPixel == 32 ? QImage::Format_RGB32 : QImage::Format_BGR888);
}

void TFrameCanvas::Clear() {
    if (FBitsPerPixel == 24) {
        std::memset(FData, 0, size_t(BytesPerFrame()));
        return;
    }
    for (int y = 0; y < FHeight; ++y) {
        // Rows are addressed one by one because padding may follow the last pixel.
        uint32_t* row = reinterpret_cast<uint32_t*>(ScanLine(y));
        for (int x = 0; x < FWidth; ++x)
            row[x] = 0xFF000000u;
    }
}
