#pragma once

#include "media/frame_canvas.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

// The record passed with every frame request of the "frameinput" device.
struct TInputFrameInfo {
    int64_t TimeStamp = 0;      // microseconds: (FrameNumber - 1) / rate
    int64_t LastTimeStamp = -1; // TimeStamp of the previous frame, -1 before the first
    int64_t FrameNumber = 0;    // 1 for the first frame, then +1 per call
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t BitsPerPixel = 24;
    int32_t BytesPerLine = 0;
    int64_t BytesPerFrame = 0;
    int32_t PixelFormat = 0; // AVPixelFormat of the canvas (AV_PIX_FMT_BGR24)
};

struct TFrameInputLink;

// The frame source of an encoder task. An input opened with the file name IdText() and the
// options "-f frameinput -input_type canvas -pix_fmt bgr24 -r RATE -s WxH [-re]" asks this
// adapter for every frame: it calls OnReadFrameCanvas with one canvas of that size (24-bit
// blue-green-red, kept between calls, so an untouched canvas repeats the last picture) on the
// task's worker thread, or, with TriggerEventInMainThread, on the Qt main thread while the
// worker waits. A result of 0 or more hands the canvas over as the frame; a negative result
// ends the input with an error. Several tasks may name one adapter; each has its own canvas,
// and the handler is then called from each of their threads.
class TFrameInputAdapter {
public:
    using TReadFrameCanvasEvent = std::function<int(
        TFrameInputAdapter& Sender, TFrameCanvas& ACanvas, const TInputFrameInfo& AFrameInfo)>;

    // Any thread. Registers the adapter under a new id.
    TFrameInputAdapter();
    // Any thread but the adapter's own handler. Waits for a handler call that is running;
    // inputs that still name the adapter end with an error at their next frame.
    ~TFrameInputAdapter();
    TFrameInputAdapter(const TFrameInputAdapter&) = delete;
    TFrameInputAdapter& operator=(const TFrameInputAdapter&) = delete;

    // Any thread.
    int64_t Id() const { return FId; }
    QString IdText() const;

    // Set these while no running task uses the adapter.
    TReadFrameCanvasEvent OnReadFrameCanvas;
    bool TriggerEventInMainThread = false;

private:
    friend struct TFrameInputLink;
    std::shared_ptr<TFrameInputLink> FLink;
    int64_t FId = 0;
};
