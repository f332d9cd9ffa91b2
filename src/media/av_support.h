#pragma once

#include <QString>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

// Small helpers over the FFmpeg C API shared by the encoder's parts.

// Registers libavdevice's inputs (cameras, "lavfi", capture devices) with libavformat, loading
// the library on first use; false when it cannot be loaded. Any thread.
bool RegisterAvDevices();

// The library's text for an AVERROR code.
QString AvErrorText(int AError);

// Routes the libraries' log through our callback (once per process): error lines are kept per
// thread for messages, nothing is printed below the error level.
void InstallAvLogCapture();
// The last error line the libraries logged on this thread since the last call ("" if none).
QString TakeAvLogError();

// " (<reason>)" from the logged error line, or from the error code.
QString AvReason(int AError);

struct TAvFrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct TAvPacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct TAvCodecContextFree {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct TAvInputFormatContextClose {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct TSwrFree {
    void operator()(SwrContext* s) const { swr_free(&s); }
};
struct TSwsFree {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};
struct TAudioFifoFree {
    void operator()(AVAudioFifo* f) const { av_audio_fifo_free(f); }
};

using TAvFramePtr = std::unique_ptr<AVFrame, TAvFrameFree>;
using TAvPacketPtr = std::unique_ptr<AVPacket, TAvPacketFree>;
using TAvCodecContextPtr = std::unique_ptr<AVCodecContext, TAvCodecContextFree>;
using TAvInputPtr = std::unique_ptr<AVFormatContext, TAvInputFormatContextClose>;
using TSwrPtr = std::unique_ptr<SwrContext, TSwrFree>;
using TSwsPtr = std::unique_ptr<SwsContext, TSwsFree>;
using TAudioFifoPtr = std::unique_ptr<AVAudioFifo, TAudioFifoFree>;

// Microseconds.
constexpr AVRational MicrosecondBase{1, 1000000};
