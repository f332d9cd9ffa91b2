#pragma once

#include "media/audio_clock_aligner.h"
#include "media/live_source.h"
#include "media/pause_flag_cell.h"
#include "media/sound_capture_times.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <pulse/pulseaudio.h>
#include <thread>
#include <vector>

// Sound from a PulseAudio source (PipeWire answers the same protocol), read with our own
// client so that every wait is bounded: the connection and the stream are set up by Open on
// the owner thread (so a missing server or source fails AddTask/AddInput), or ahead of it by
// Prepare, so that the sound runs before a recording's first picture; recording starts
// at Start on a capture thread of the source's own. The capture thread stamps the sound on the
// recording clock and keeps it there with a TAudioClockAligner; it drops what arrives while
// the task is paused, and replaces the sound by silence while the pause flag is non-zero.
// Capture times come from the device's sample count (TSoundCaptureTimes), not from the server's
// latency figures, which swing widely on a busy machine. A sink's monitor hands on what the
// sink renders, ahead of its playing by the sink's latency: its sound is stamped that much
// later, at the time it is heard.
// Sound that is late by more than a fraction of a second is given up for silence, so that a
// slow device never holds up the pictures. A lost server, a removed source or a source that
// delivers nothing for StallTimeout ends the input with an error; so does an exception on the
// capture thread (memory running out), which never leaves it.
class TPulseSource : public TLiveSource {
public:
    struct TSpec {
        int Rate = 48000;
        int Channels = 2;
        AVSampleFormat Format = AV_SAMPLE_FMT_S16; // packed or planar; delivered packed
    };

    static constexpr std::chrono::milliseconds ConnectTimeout{3000};
    static constexpr std::chrono::milliseconds StallTimeout{3000};

    // Owner thread. ASource is a source name, empty for the server's default source; AName
    // names the device in messages. APauseFlag may be null.
    static std::unique_ptr<TPulseSource> Open(const QString& ASource, const QString& AName,
                                              const TSpec& ASpec,
                                              std::shared_ptr<TPauseFlagCell> APauseFlag,
                                              QString& AError);
    ~TPulseSource() override;

    // A stream of ASource (empty: the default source) in ASpec's format, connected on a thread
    // of its own so that it records before the recording starts; the first Open of the same
    // source and format takes it over and waits for its connection. Untaken, it closes when
    // the last handle goes. Needs no FFmpeg. Null for a format Open would refuse.
    struct TPrepared;
    static std::shared_ptr<TPrepared> Prepare(const QString& ASource, const TSpec& ASpec);
    // Waits until the prepared stream records or has failed, for at most ATimeout.
    static void WaitRecording(TPrepared& APrepared, std::chrono::milliseconds ATimeout);

    QString Name() const override { return FName; }
    const TInputStream& Stream() const override { return FStream; }
    void Start(TLiveSink& ASink, int AStream) override;
    void Stop() override;

    // For tests, before Start: runs on the capture thread before each block of captured sound
    // is handed on, where the sound is processed; it may throw.
    void SetDeliverHookForTesting(std::function<void()> AHook) { FDeliverHook = std::move(AHook); }

private:
    using TClock = std::chrono::steady_clock;

    TPulseSource() = default;
    static std::unique_ptr<TPulseSource> Connect(const QString& ASource, const QString& AName,
                                                 const pa_sample_spec& ASpec, QString& AError);
    static std::unique_ptr<TPulseSource> TakePrepared(const QString& ASource,
                                                      const pa_sample_spec& ASpec);
    // Runs the loop until APredicate holds, a failure or the deadline; false unless it held.
    template <class TPredicate> bool Iterate(TPredicate APredicate, TClock::time_point ADeadline);
    bool Step(int ATimeoutUs);
    void Run();
    void Capture();
    // Runs AWork; an exception ends the input with an error instead of leaving the thread.
    template <class TWork> void Guarded(TWork AWork);
    void OnReadable();
    // ACount samples at AData; ALagUs: how long ago the last of them was captured, or was
    // played where a monitor's sound is heard later (negative: it will be, in -ALagUs).
    void Deliver(const uint8_t* AData, int ACount, int64_t ALagUs);
    void KeepUp();
    void Hand();
    QString ServerReason() const;
    // How far ahead of its playing a monitor source hands on the sink's sound (the sink's
    // latency as configured now); 0 for other sources, or when the server does not say.
    int64_t MonitorLeadUs(TClock::time_point ADeadline);

    QString FName;
    TInputStream FStream;
    pa_sample_spec FSpec{};
    size_t FFrameBytes = 0;
    std::shared_ptr<TPauseFlagCell> FPauseFlag;
    pa_mainloop* FLoop = nullptr;
    pa_context* FContext = nullptr;
    pa_stream* FPaStream = nullptr;
    std::unique_ptr<TAudioClockAligner> FAligner;
    std::unique_ptr<TSoundCaptureTimes> FCaptureTimes;
    int64_t FHeardLaterUs = 0; // MonitorLeadUs at the start
    // Read before Start (a prepared stream from its connection on): the blocks wait here with
    // their times.
    struct TEarlyBlock {
        std::vector<uint8_t> Data;
        int Count = 0;
        int64_t CapturedEndUs = 0;
    };
    std::vector<TEarlyBlock> FEarlyBlocks;

    // Capture thread.
    TLiveSink* FSink = nullptr;
    int FStreamIndex = -1;
    std::thread FThread;
    std::atomic<bool> FStop{false};
    std::vector<uint8_t> FBuffer;
    std::vector<uint8_t> FSilence;
    std::vector<TAudioClockAligner::TBlock> FBlocks;
    TClock::time_point FLastData{};
    bool FSawPause = false;
    int64_t FPauseClockUs = 0;
    std::atomic<bool> FFailed{false};
    std::function<void()> FDeliverHook;
};
