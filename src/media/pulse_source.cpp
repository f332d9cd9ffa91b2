#include "media/pulse_source.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <utility>

extern "C" {
#include <libavutil/samplefmt.h>
}

namespace {

// Blocks of about this long reach the capture thread. Much shorter blocks make the sound
// server raise its latency on a busy machine.
constexpr pa_usec_t FragmentUs = 40000;
// Sound that is later than this is given up for silence (see KeepUp), down to FillLagUs.
constexpr int64_t MaxLagUs = 500000;
constexpr int64_t FillLagUs = 400000;
// A monitor's lead beyond this is not believed: the sink would have to buffer that long.
constexpr pa_usec_t MaxMonitorLeadUs = 500000;

int64_t SteadyUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// No FFmpeg call: a stream may be prepared before the libraries are loaded.
pa_sample_format_t PulseFormat(AVSampleFormat AFormat) {
    switch (AFormat) {
    case AV_SAMPLE_FMT_U8:
    case AV_SAMPLE_FMT_U8P:
        return PA_SAMPLE_U8;
    case AV_SAMPLE_FMT_S16:
    case AV_SAMPLE_FMT_S16P:
        return PA_SAMPLE_S16NE;
    case AV_SAMPLE_FMT_S32:
    case AV_SAMPLE_FMT_S32P:
        return PA_SAMPLE_S32NE;
    case AV_SAMPLE_FMT_FLT:
    case AV_SAMPLE_FMT_FLTP:
        return PA_SAMPLE_FLOAT32NE;
    default:
        return PA_SAMPLE_INVALID;
    }
}

pa_sample_spec PulseSpec(const TPulseSource::TSpec& ASpec) {
    pa_sample_spec spec{};
    spec.format = PulseFormat(ASpec.Format);
    spec.rate = uint32_t(std::max(ASpec.Rate, 0));
    spec.channels = uint8_t(std::clamp(ASpec.Channels, 0, 255));
    return spec;
}

bool operator==(const pa_sample_spec& A, const pa_sample_spec& B) {
    return A.format == B.format && A.rate == B.rate && A.channels == B.channels;
}

} // namespace

// The connection and the stream, without FFmpeg: a prepared stream connects before the
// libraries are loaded. The stream records from here on.
std::unique_ptr<TPulseSource> TPulseSource::Connect(const QString& ASource, const QString& AName,
                                                    const pa_sample_spec& ASpec, QString& AError) {
    std::unique_ptr<TPulseSource> source(new TPulseSource);
    source->FSpec = ASpec;
    source->FFrameBytes = pa_frame_size(&ASpec);
    // Blocks read before Start are timed as they come and kept for it.
    source->FCaptureTimes =
        std::make_unique<TSoundCaptureTimes>(int(ASpec.rate), int(source->FFrameBytes));
    source->FLoop = pa_mainloop_new();
    if (!source->FLoop ||
        !(source->FContext = pa_context_new(pa_mainloop_get_api(source->FLoop), "Marowen"))) {
        AError = QStringLiteral("Cannot set up a sound server connection");
        return nullptr;
    }
    const auto deadline = TClock::now() + ConnectTimeout;
    pa_context* ctx = source->FContext;
    if (pa_context_connect(ctx, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
        !source->Iterate([ctx] { return pa_context_get_state(ctx) == PA_CONTEXT_READY; },
                         deadline)) {
        AError = QStringLiteral("Cannot connect to the sound server to record from \"%1\"%2")
                     .arg(AName, source->ServerReason());
        return nullptr;
    }

    pa_channel_map map;
    pa_channel_map_init_extend(&map, source->FSpec.channels, PA_CHANNEL_MAP_DEFAULT);
    source->FPaStream = pa_stream_new(ctx, "Marowen recording", &source->FSpec, &map);
    if (!source->FPaStream) {
        AError = QStringLiteral("Cannot record from the sound input \"%1\"%2")
                     .arg(AName, source->ServerReason());
        return nullptr;
    }
    pa_stream_set_read_callback(
        source->FPaStream,
        [](pa_stream*, size_t, void* AUser) {
            // Called inside libpulse's loop: nothing may unwind through it.
            auto* self = static_cast<TPulseSource*>(AUser);
            self->Guarded([self] { self->OnReadable(); });
        },
        source.get());
    pa_buffer_attr attr;
    std::memset(&attr, 0xff, sizeof attr); // every field "server's choice"
    attr.fragsize = uint32_t(pa_usec_to_bytes(FragmentUs, &source->FSpec));
    // The stream runs from here on (starting it later costs a round trip that a busy server
    // answers slowly); what it captures before the recording's start is dropped. A named
    // device must not be replaced by another one when it goes away (the recording fails
    // instead), the default input follows the default.
    int flags = PA_STREAM_ADJUST_LATENCY;
    if (!ASource.isEmpty())
        flags |= PA_STREAM_DONT_MOVE;
    const QByteArray device = ASource.toUtf8();
    pa_stream* stream = source->FPaStream;
    if (pa_stream_connect_record(stream, ASource.isEmpty() ? nullptr : device.constData(), &attr,
                                 pa_stream_flags_t(flags)) < 0 ||
        !source->Iterate([stream] { return pa_stream_get_state(stream) == PA_STREAM_READY; },
                         deadline)) {
        AError = QStringLiteral("Cannot record from the sound input \"%1\"%2")
                     .arg(AName, source->ServerReason());
        return nullptr;
    }
    source->FHeardLaterUs = source->MonitorLeadUs(deadline);
    return source;
}

std::unique_ptr<TPulseSource> TPulseSource::Open(const QString& ASource, const QString& AName,
                                                 const TSpec& ASpec,
                                                 std::shared_ptr<TPauseFlagCell> APauseFlag,
                                                 QString& AError) {
    const pa_sample_spec spec = PulseSpec(ASpec);
    if (spec.format == PA_SAMPLE_INVALID) {
        AError = QStringLiteral("The sound input \"%1\" cannot record the sample format %2 "
                                "(-sample_fmt takes u8, s16, s32 or flt)")
                     .arg(AName, QString::fromUtf8(av_get_sample_fmt_name(ASpec.Format)));
        return nullptr;
    }
    if (!pa_sample_spec_valid(&spec) || ASpec.Channels > int(PA_CHANNELS_MAX)) {
        AError = QStringLiteral("The sound input \"%1\" cannot record %2 channels at %3 Hz")
                     .arg(AName)
                     .arg(ASpec.Channels)
                     .arg(ASpec.Rate);
        return nullptr;
    }
    std::unique_ptr<TPulseSource> source = TakePrepared(ASource, spec);
    if (!source && !(source = Connect(ASource, AName, spec, AError)))
        return nullptr;
    source->FName = AName;
    source->FPauseFlag = std::move(APauseFlag);
    const AVSampleFormat format = av_get_packed_sample_fmt(ASpec.Format);
    TInputStream& st = source->FStream;
    st.Type = AVMEDIA_TYPE_AUDIO;
    st.SampleRate = ASpec.Rate;
    st.Channels = ASpec.Channels;
    st.SampleFormat = format;
    source->FAligner = std::make_unique<TAudioClockAligner>(format, ASpec.Rate, ASpec.Channels);
    if (!source->FAligner->Init(AError))
        return nullptr;
    return source;
}

// A prepared stream: connected on its own thread, taken over by the first Open that asks for
// its source and format.
struct TPulseSource::TPrepared {
    QString Source;
    pa_sample_spec Spec{};
    std::mutex Mutex;
    std::condition_variable Finished;
    bool Done = false;
    std::unique_ptr<TPulseSource> Connected; // null once taken over, or when it failed
    std::atomic<bool> StopReading{false};
    std::thread Thread;

    // Ends the thread's reading; the stream is then the caller's to take.
    void Finish() {
        {
            std::unique_lock lock(Mutex);
            Finished.wait(lock, [&] { return Done; });
            StopReading = true;
            if (Connected)
                pa_mainloop_wakeup(Connected->FLoop);
        }
        if (Thread.joinable())
            Thread.join();
    }

    ~TPrepared() { Finish(); }
};

namespace {
std::mutex PreparedMutex;
std::vector<std::weak_ptr<TPulseSource::TPrepared>> Prepared;
} // namespace

std::shared_ptr<TPulseSource::TPrepared> TPulseSource::Prepare(const QString& ASource,
                                                               const TSpec& ASpec) {
    auto prepared = std::make_shared<TPrepared>();
    prepared->Source = ASource;
    prepared->Spec = PulseSpec(ASpec);
    if (prepared->Spec.format == PA_SAMPLE_INVALID || !pa_sample_spec_valid(&prepared->Spec))
        return nullptr;            // Open says why
    TPrepared* p = prepared.get(); // outlived by the thread: the handle's end waits for it
    prepared->Thread = std::thread([p] {
        QString error; // a failed connection is tried again, and reported, by Open
        std::unique_ptr<TPulseSource> source = Connect(p->Source, p->Source, p->Spec, error);
        TPulseSource* s = source.get();
        {
            std::lock_guard lock(p->Mutex);
            p->Connected = std::move(source);
            p->Done = true;
            p->Finished.notify_all();
        }
        // Read from the start, so that the device clock sees every block as it comes instead of
        // a backlog once the recording starts.
        while (s && !p->StopReading && !s->FFailed && s->Step(20000)) {
        }
    });
    std::lock_guard lock(PreparedMutex);
    std::erase_if(Prepared, [](const auto& AWeak) { return AWeak.expired(); });
    Prepared.push_back(prepared);
    return prepared;
}

void TPulseSource::WaitRecording(TPrepared& APrepared, std::chrono::milliseconds ATimeout) {
    std::unique_lock lock(APrepared.Mutex);
    APrepared.Finished.wait_for(lock, ATimeout, [&] { return APrepared.Done; });
}

std::unique_ptr<TPulseSource> TPulseSource::TakePrepared(const QString& ASource,
                                                         const pa_sample_spec& ASpec) {
    std::shared_ptr<TPrepared> found;
    {
        std::lock_guard lock(PreparedMutex);
        for (auto it = Prepared.begin(); it != Prepared.end(); ++it) {
            std::shared_ptr<TPrepared> p = it->lock();
            if (p && p->Source == ASource && p->Spec == ASpec) {
                found = std::move(p);
                Prepared.erase(it);
                break;
            }
        }
    }
    if (!found)
        return nullptr;
    found->Finish();
    return std::move(found->Connected);
}

TPulseSource::~TPulseSource() {
    Stop();
    if (FPaStream) {
        pa_stream_set_read_callback(FPaStream, nullptr, nullptr);
        pa_stream_disconnect(FPaStream);
        pa_stream_unref(FPaStream);
    }
    if (FContext) {
        pa_context_disconnect(FContext);
        pa_context_unref(FContext);
    }
    if (FLoop)
        pa_mainloop_free(FLoop);
}

int64_t TPulseSource::MonitorLeadUs(TClock::time_point ADeadline) {
    // The lead is fixed at the start, as the device clock's base is: the sound's timeline is
    // continuous, so a later change of the sink's latency moves when blocks arrive, not when
    // their samples are heard.
    struct TAnswer {
        bool Done = false;
        uint32_t Index = PA_INVALID_INDEX;
        pa_usec_t Latency = 0;
    } answer;
    auto ask = [&](pa_operation* AOperation) {
        if (!AOperation)
            return false;
        const bool answered = Iterate([&] { return answer.Done; }, ADeadline);
        pa_operation_cancel(AOperation);
        pa_operation_unref(AOperation);
        return answered;
    };
    if (!ask(pa_context_get_source_info_by_index(
            FContext, pa_stream_get_device_index(FPaStream),
            [](pa_context*, const pa_source_info* AInfo, int, void* AUser) {
                auto* a = static_cast<TAnswer*>(AUser);
                if (AInfo)
                    a->Index = AInfo->monitor_of_sink;
                else
                    a->Done = true; // the end of the list, or a failure
            },
            &answer)) ||
        answer.Index == PA_INVALID_INDEX)
        return 0;
    answer.Done = false;
    if (!ask(pa_context_get_sink_info_by_index(
            FContext, answer.Index,
            [](pa_context*, const pa_sink_info* AInfo, int, void* AUser) {
                auto* a = static_cast<TAnswer*>(AUser);
                if (AInfo)
                    a->Latency =
                        AInfo->configured_latency ? AInfo->configured_latency : AInfo->latency;
                else
                    a->Done = true;
            },
            &answer)))
        return 0;
    return int64_t(std::min<pa_usec_t>(answer.Latency, MaxMonitorLeadUs));
}

QString TPulseSource::ServerReason() const {
    const int err = FContext ? pa_context_errno(FContext) : PA_ERR_INTERNAL;
    return err ? QStringLiteral(" (%1)").arg(QString::fromUtf8(pa_strerror(err))) : QString();
}

bool TPulseSource::Step(int ATimeoutUs) {
    return pa_mainloop_prepare(FLoop, ATimeoutUs) >= 0 && pa_mainloop_poll(FLoop) >= 0 &&
           pa_mainloop_dispatch(FLoop) >= 0;
}

template <class TPredicate>
bool TPulseSource::Iterate(TPredicate APredicate, TClock::time_point ADeadline) {
    while (!APredicate()) {
        if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(FContext)) ||
            (FPaStream && !PA_STREAM_IS_GOOD(pa_stream_get_state(FPaStream))) ||
            TClock::now() >= ADeadline || !Step(50000))
            return false;
    }
    return true;
}

void TPulseSource::Start(TLiveSink& ASink, int AStream) {
    if (FThread.joinable())
        return;
    FSink = &ASink;
    FStreamIndex = AStream;
    FStop = false;
    FThread = std::thread(&TPulseSource::Run, this);
}

void TPulseSource::Stop() {
    if (!FThread.joinable())
        return;
    FStop = true;
    pa_mainloop_wakeup(FLoop);
    FThread.join();
}

template <class TWork> void TPulseSource::Guarded(TWork AWork) {
    QString reason;
    try {
        AWork();
        return;
    } catch (const std::exception& e) {
        reason = QStringLiteral(" (%1)").arg(QString::fromUtf8(e.what()));
    } catch (...) {
    }
    FFailed = true;
    if (FSink)
        FSink->Fail(
            QStringLiteral("Recording from the sound input \"%1\" failed%2").arg(FName, reason));
}

void TPulseSource::Run() {
    // An exception here would end the program: the input ends with the error instead.
    Guarded([this] { Capture(); });
}

void TPulseSource::Capture() {
    FLastData = TClock::now();
    // What a prepared stream read before the start, with the times it was captured at.
    for (const TEarlyBlock& block : std::exchange(FEarlyBlocks, {}))
        Deliver(block.Data.data(), block.Count,
                std::max<int64_t>(0, SteadyUs() - block.CapturedEndUs) - FHeardLaterUs);
    while (!FStop && !FFailed) {
        if (!Step(20000)) {
            FSink->Fail(QStringLiteral("Recording from the sound input \"%1\" failed%2")
                            .arg(FName, ServerReason()));
            break;
        }
        if (FStop || FFailed)
            break;
        if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(FContext))) {
            FSink->Fail(QStringLiteral("The connection to the sound server was lost while "
                                       "recording from \"%1\"%2")
                            .arg(FName, ServerReason()));
            break;
        }
        if (!PA_STREAM_IS_GOOD(pa_stream_get_state(FPaStream))) {
            FSink->Fail(QStringLiteral("The sound input \"%1\" has gone away%2")
                            .arg(FName, ServerReason()));
            break;
        }
        KeepUp();
        if (TClock::now() - FLastData > StallTimeout) {
            FSink->Fail(QStringLiteral("The sound input \"%1\" delivered no sound for %2 "
                                       "seconds")
                            .arg(FName)
                            .arg(StallTimeout.count() / 1000));
            break;
        }
    }
}

void TPulseSource::OnReadable() {
    if (FFailed)
        return;
    FBuffer.clear();
    while (pa_stream_readable_size(FPaStream) > 0) {
        const void* data = nullptr;
        size_t bytes = 0;
        if (pa_stream_peek(FPaStream, &data, &bytes) < 0) {
            FFailed = true;
            FSink->Fail(QStringLiteral("Reading the sound input \"%1\" failed%2")
                            .arg(FName, ServerReason()));
            return;
        }
        if (bytes == 0)
            break;
        // A hole (data lost by the server) is kept as silence so the timing stays.
        const size_t at = FBuffer.size();
        FBuffer.resize(at + bytes);
        if (data) {
            std::memcpy(FBuffer.data() + at, data, bytes);
        } else {
            std::memset(FBuffer.data() + at, FSpec.format == PA_SAMPLE_U8 ? 0x80 : 0, bytes);
        }
        pa_stream_drop(FPaStream);
    }
    if (FBuffer.size() >= FFrameBytes && (FCaptureTimes)) {
        FLastData = TClock::now();
        const int64_t nowUs = SteadyUs();
        const int count = int(FBuffer.size() / FFrameBytes);
        for (const auto& block : FCaptureTimes->Arrived(FBuffer.data(), count, nowUs)) {
            if (FSink)
                Deliver(block.Data, block.Count,
                        std::max<int64_t>(0, nowUs - block.CapturedEndUs) - FHeardLaterUs);
            else
                FEarlyBlocks.push_back(
                    {std::vector<uint8_t>(block.Data,
                                          block.Data + size_t(block.Count) * FFrameBytes),
                     block.Count, block.CapturedEndUs});
        }
    }
}

void TPulseSource::Deliver(const uint8_t* AData, int ACount, int64_t ALagUs) {
    const int64_t clockUs = FSink->ClockUs();
    if (FSink->Paused()) {
        // Sound of a pause is never recorded; after it, what was captured before the clock
        // went on is dropped too.
        FSawPause = true;
        FPauseClockUs = clockUs;
        return;
    }
    if (FSawPause) {
        FSawPause = false;
        FAligner->SkipBefore(FPauseClockUs);
    }
    const uint8_t* data[1] = {AData};
    if (FPauseFlag && FPauseFlag->Value.load() != 0) {
        FSilence.resize(size_t(ACount) * FFrameBytes);
        uint8_t* silence[1] = {FSilence.data()};
        av_samples_set_silence(silence, 0, ACount, FSpec.channels, FStream.SampleFormat);
        data[0] = FSilence.data();
    }
    if (FDeliverHook)
        FDeliverHook();
    FBlocks.clear();
    // The clock time at which the last of these samples was captured.
    FAligner->Push(data, ACount, clockUs - ALagUs, FBlocks);
    Hand();
}

void TPulseSource::KeepUp() {
    // The task reads the input that is furthest behind, so sound that is late (a device that
    // is starting up, a server that renders in large blocks, a device that hangs) would hold
    // up the pictures too. Silence stands in for sound that is more than MaxLagUs late; what
    // arrives for that time later is dropped.
    // Sound kept back until its capture times are known is not late.
    if (FSink->Paused() || FCaptureTimes->Holding())
        return;
    const int64_t targetUs = FSink->ClockUs() - FillLagUs;
    const int64_t endUs = FAligner->Started() ? FAligner->TimelineEndUs() : 0;
    if (targetUs + FillLagUs - endUs <= MaxLagUs)
        return;
    const int count = int(av_rescale(targetUs - endUs, FSpec.rate, 1000000));
    if (count <= 0)
        return;
    FBlocks.clear();
    FAligner->PushStandIn(count, targetUs, FBlocks);
    Hand();
}

void TPulseSource::Hand() {
    for (auto& block : FBlocks) {
        TLiveSink::TItem item;
        item.Stream = FStreamIndex;
        item.TimeUs = block.TimeUs;
        item.DurationUs = av_rescale(block.Frame->nb_samples, 1000000, FSpec.rate);
        item.Frame = std::move(block.Frame);
        FSink->Push(std::move(item));
    }
}
