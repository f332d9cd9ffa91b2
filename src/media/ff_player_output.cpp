/*
 * Plays interleaved 16-bit samples through a PulseAudio stream whose main loop has no thread of
 * its own and advances only inside Step. Open connects the context and then the stream by running
 * Step against a deadline. Afterwards the caller has to keep calling Step, or writes and requests
 * do not reach the server and its timing reports are not read. Cork, Trigger and Flush only queue
 * a request and do not wait for its result; a lost connection shows up in Good, and so in what
 * Step returns.
 */
#include "media/ff_player_output.h"

#include <cstring>

namespace {

// The server's buffer: short, so that a seek or a pause is heard at once, long enough for a
// loaded machine to keep it filled.
constexpr pa_usec_t TargetLatencyUs = 250000;
// The server asks for more in pieces of at least this length, which limits how often the player
// has to wake.
constexpr pa_usec_t RefillUs = 50000;

// PulseAudio returns a null operation when a request cannot be made, and unreferencing null would
// abort. Dropping the reference does not cancel the request.
void Unref(pa_operation* AOp) {
    if (AOp)
        pa_operation_unref(AOp);
}

} // namespace

std::unique_ptr<TFFPlayerOutput> TFFPlayerOutput::Open(int ARate, int AChannels, QString& AError) {
    std::unique_ptr<TFFPlayerOutput> out(new TFFPlayerOutput);
    out->FSpec.format = PA_SAMPLE_S16NE;
    out->FSpec.rate = uint32_t(ARate);
    out->FSpec.channels = uint8_t(AChannels);
    if (!pa_sample_spec_valid(&out->FSpec)) {
        AError = QStringLiteral("The sound output cannot play %1 channels at %2 Hz")
                     .arg(AChannels)
                     .arg(ARate);
        return nullptr;
    }
    out->FTargetUs = int64_t(TargetLatencyUs);
    out->FLoop = pa_mainloop_new();
    if (!out->FLoop ||
        !(out->FContext = pa_context_new(pa_mainloop_get_api(out->FLoop), "Marowen"))) {
        AError = QStringLiteral("Cannot set up a sound server connection");
        return nullptr;
    }
    // One deadline covers both the connection and the stream, so Open's two waits share
    // ConnectTimeout. Steps of 50 ms let it be checked even when the server says nothing.
    const auto deadline = std::chrono::steady_clock::now() + ConnectTimeout;
    auto iterate = [&](auto APredicate) {
        while (!APredicate()) {
            if (!out->Good() || std::chrono::steady_clock::now() >= deadline || !out->Step(50000))
                return false;
        }
        return true;
    };
    pa_context* ctx = out->FContext;
    // Without autospawn a missing server is reported as an error instead of being started.
    if (pa_context_connect(ctx, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
        !iterate([ctx] { return pa_context_get_state(ctx) == PA_CONTEXT_READY; })) {
        AError = QStringLiteral("Cannot connect to the sound server%1").arg(out->Reason());
        return nullptr;
    }
    pa_channel_map map;
    pa_channel_map_init_extend(&map, out->FSpec.channels, PA_CHANNEL_MAP_DEFAULT);
    out->FStream = pa_stream_new(ctx, "Marowen player", &out->FSpec, &map);
    if (!out->FStream) {
        AError = QStringLiteral("Cannot play sound%1").arg(out->Reason());
        return nullptr;
    }
    pa_buffer_attr attr;
    std::memset(&attr, 0xff, sizeof attr); // every field "server's choice"
    // At 48000 Hz in stereo a sample pair takes 4 bytes, so tlength is 48000 bytes and minreq
    // 9600.
    attr.tlength = uint32_t(pa_usec_to_bytes(TargetLatencyUs, &out->FSpec));
    attr.minreq = uint32_t(pa_usec_to_bytes(RefillUs, &out->FSpec));
    // Starts corked: the player uncorks when it plays.
    const auto flags = pa_stream_flags_t(PA_STREAM_START_CORKED | PA_STREAM_INTERPOLATE_TIMING |
                                         PA_STREAM_AUTO_TIMING_UPDATE);
    pa_stream* stream = out->FStream;
    if (pa_stream_connect_playback(stream, nullptr, &attr, flags, nullptr, nullptr) < 0 ||
        !iterate([stream] { return pa_stream_get_state(stream) == PA_STREAM_READY; })) {
        AError = QStringLiteral("Cannot play sound%1").arg(out->Reason());
        return nullptr;
    }
    // The server may grant another length than the one asked for, so the fallback latency follows
    // the granted one.
    if (const pa_buffer_attr* got = pa_stream_get_buffer_attr(stream))
        out->FTargetUs = int64_t(pa_bytes_to_usec(got->tlength, &out->FSpec));
    return out;
}

// Open can give up at any stage, hence the checks. The loop goes last because the context and the
// stream run on it.
TFFPlayerOutput::~TFFPlayerOutput() {
    if (FStream) {
        pa_stream_disconnect(FStream);
        pa_stream_unref(FStream);
    }
    if (FContext) {
        pa_context_disconnect(FContext);
        pa_context_unref(FContext);
    }
    if (FLoop)
        pa_mainloop_free(FLoop);
}

// These three calls make up one pa_mainloop_iterate, which can block or not block but takes no
// time limit. Good comes last because dispatching is what updates the states.
bool TFFPlayerOutput::Step(int ATimeoutUs) {
    return pa_mainloop_prepare(FLoop, ATimeoutUs) >= 0 && pa_mainloop_poll(FLoop) >= 0 &&
           pa_mainloop_dispatch(FLoop) >= 0 && Good();
}

// A context or stream that is not yet connecting does not count as good, so Step must not run
// between creating one and its connect call.
bool TFFPlayerOutput::Good() const {
    return PA_CONTEXT_IS_GOOD(pa_context_get_state(FContext)) &&
           (!FStream || PA_STREAM_IS_GOOD(pa_stream_get_state(FStream)));
}

size_t TFFPlayerOutput::Writable() const {
    const size_t n = pa_stream_writable_size(FStream);
    // PulseAudio reports failure as the largest size_t, which a caller would take for endless
    // room.
    return n == size_t(-1) ? 0 : n;
}

bool TFFPlayerOutput::Write(const uint8_t* AData, size_t ABytes) {
    // With no free callback PulseAudio copies the data, so the caller may reuse its buffer at
    // once. Offset 0 relative to the write index appends.
    return pa_stream_write(FStream, AData, ABytes, nullptr, 0, PA_SEEK_RELATIVE) >= 0;
}

void TFFPlayerOutput::Cork(bool ACork) {
    Unref(pa_stream_cork(FStream, ACork ? 1 : 0, nullptr, nullptr));
}

void TFFPlayerOutput::Trigger() {
    Unref(pa_stream_trigger(FStream, nullptr, nullptr));
}

void TFFPlayerOutput::Flush() {
    Unref(pa_stream_flush(FStream, nullptr, nullptr));
    // The write index is unknown until the server reports again.
    Unref(pa_stream_update_timing_info(FStream, nullptr, nullptr));
}

int64_t TFFPlayerOutput::LatencyUs() const {
    pa_usec_t usec = 0;
    int negative = 0;
    if (pa_stream_get_latency(FStream, &usec, &negative) < 0)
        return FTargetUs;
    return negative ? -int64_t(usec) : int64_t(usec);
}

void TFFPlayerOutput::Wakeup() {
    pa_mainloop_wakeup(FLoop);
}

// The text begins with a space so that it can follow a message directly. It is empty when
// PulseAudio has no error to tell, as when only the deadline ran out.
QString TFFPlayerOutput::Reason() const {
    const int err = FContext ? pa_context_errno(FContext) : PA_ERR_INTERNAL;
    return err ? QStringLiteral(" (%1)").arg(QString::fromUtf8(pa_strerror(err))) : QString();
}
