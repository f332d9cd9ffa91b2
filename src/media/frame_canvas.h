#pragma once

#include <QImage>
#include <cstdint>
#include <mutex>

// A picture in memory, top row first: 24 bits per pixel in blue-green-red byte order, or 32
// bits per pixel in blue-green-red-alpha byte order (alpha 255). Rows are BytesPerLine() apart
// (a multiple of 4), so Image() can wrap the pixels without copying.
//
// The encoder hands a canvas to a handler "locked": it holds Mutex() for the duration of the
// call, so the handler must not lock it again. Any other thread that touches the pixels while
// the canvas is in use locks it first.
class TFrameCanvas {
public:
    // ABitsPerPixel is 24 or 32; the pixels start black (and opaque for 32).
    TFrameCanvas(int AWidth, int AHeight, int ABitsPerPixel);
    ~TFrameCanvas();
    TFrameCanvas(const TFrameCanvas&) = delete;
    TFrameCanvas& operator=(const TFrameCanvas&) = delete;

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    int BitsPerPixel() const { return FBitsPerPixel; }
    int BytesPerLine() const { return FBytesPerLine; }
    int64_t BytesPerFrame() const { return int64_t(FBytesPerLine) * FHeight; }
    uint8_t* Data() { return FData; }
    const uint8_t* Data() const { return FData; }
    uint8_t* ScanLine(int y) { return FData + int64_t(y) * FBytesPerLine; }
    const uint8_t* ScanLine(int y) const { return FData + int64_t(y) * FBytesPerLine; }

    // A QImage over these pixels, no copy (Format_BGR888 for 24, Format_RGB32 for 32 bits).
    // Valid while the canvas lives; painting into it paints into the canvas.
    QImage Image();

    // Fills every pixel with black (opaque for 32 bits).
    void Clear();

    std::mutex& Mutex() { return FMutex; }

private:
    int FWidth;
    int FHeight;
    int FBitsPerPixel;
    int FBytesPerLine;
    uint8_t* FData;
    std::mutex FMutex;
};
