#pragma once

#include "media/live_source.h"
#include "media/option_parser.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

// Pictures from a camera that one of libavdevice's inputs opens: "v4l2" (a /dev/videoN node)
// or "lavfi" (a filter graph standing in for a camera in tests and demonstrations). The
// device is opened by Open on the owner thread, so that a camera that cannot be opened fails
// AddTask; pictures are read and decoded on a capture thread from Start to Stop, stamped on
// the recording clock when they arrive, and dropped while the task is paused. A graph makes
// its pictures as fast as they are read, so its pictures are paced by their timestamps as a
// camera would deliver them. A camera that ends, fails or delivers nothing for StallTimeout
// ends the input with an error.
class TCameraSource : public TLiveSource {
public:
    static constexpr std::chrono::milliseconds StallTimeout{3000};

    // Owner thread. AFormat is "v4l2" or "lavfi", AUrl what it opens, AName names the camera
    // in messages. -s, -r and -pix_fmt ask a v4l2 camera for that mode.
    static std::unique_ptr<TCameraSource> Open(const QString& AFormat, const QString& AUrl,
                                               const QString& AName,
                                               const TParsedInputOptions& AOptions,
                                               QString& AError);
    ~TCameraSource() override;

    QString Name() const override { return FName; }
    const TInputStream& Stream() const override { return FStream; }
    void Start(TLiveSink& ASink, int AStream) override;
    void Stop() override;

private:
    using TClock = std::chrono::steady_clock;

    TCameraSource() = default;
    void Run();
    // False when the picture could not be had; the reason has gone to the sink.
    bool ReadPacket();
    bool DecodePacket();
    void Deliver(AVFrame* AFrame);
    // Waits until ATime or a stop; false on stop.
    bool SleepUntil(TClock::time_point ATime);

    QString FName;
    bool FPaced = false; // a graph, not a device with a clock of its own
    TInputStream FStream;
    TAvInputPtr FContext;
    TAvCodecContextPtr FDecoder;
    int FVideoIndex = -1;
    int64_t FFrameDurationUs = 0;

    // Capture thread.
    TLiveSink* FSink = nullptr;
    int FStreamIndex = -1;
    std::thread FThread;
    std::atomic<bool> FStop{false};
    std::mutex FStopMutex;
    std::condition_variable FStopWake;
    TAvPacketPtr FPacket{av_packet_alloc()};
    TAvFramePtr FFrame{av_frame_alloc()};
    TClock::time_point FPaceOrigin{};
    int64_t FFirstPtsUs = AV_NOPTS_VALUE;
};
