// The absolute reference of the A/V bench: flashes a full-screen window white and plays a
// 1 kHz beep into the default sound output at the same instants of the monotonic clock, one
// every PERIOD milliseconds, until SIGINT or SIGTERM.
// Usage: av_reference [PERIOD_MS [SECOND_SINK]]   (default 1024.7: the flashes fall on every
//   phase of a 40 ms frame interval, spread evenly). With SECOND_SINK the beeps take turns:
//   those of even flashes are 1 kHz into the default output, those of odd ones 2 kHz into
//   SECOND_SINK (for recordings of two sound inputs, measured one pitch at a time).
// Prints "ready" on standard output once the window is up and the sound plays, then the
// instant of each flash ("flash NANOSECONDS", CLOCK_MONOTONIC), and on exit a
// summary on standard error: flashes made, how late they reached the X server (the XSync after
// the fill returned), the sound's latency (written sample to the sink's output), and beeps
// that could not be placed in time. Exit status 1 when it could not run.
// AV_REFERENCE_BUFFER_MS (default 20) is the buffer asked of the sound server: a longer one
// raises the sink's latency, and with it how far a monitor of the sink hears ahead.
//
// Each beep is placed by sample position: when the block holding a beep's instant is written,
// its first sample's playing time is now + (its stream time - the stream time playing now),
// from libpulse's interpolated timing, which includes the sink's latency. A small buffer keeps
// that estimate fresh. Both threads ask for real-time priority and go on without it where it
// is not allowed.
#include <X11/Xlib.h>
#include <pulse/pulseaudio.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <pthread.h>
#include <sched.h>
#include <vector>

namespace {

constexpr int SampleRate = 48000;
constexpr double BeepHz = 1000;
constexpr double BeepSeconds = 0.1;
constexpr double FlashSeconds = 0.2;
constexpr double BeepLevel = 0.5;
// The sound server is asked for a buffer this long by default: the shorter, the truer the
// estimate of when a written sample plays.
constexpr pa_usec_t DefaultBufferUs = 20000;

pa_usec_t TargetBufferUs() {
    const char* ms = std::getenv("AV_REFERENCE_BUFFER_MS");
    const double value = ms ? std::atof(ms) : 0;
    return value > 0 ? pa_usec_t(value * 1000) : DefaultBufferUs;
}

std::atomic<bool> GStop{false};

int64_t MonotonicNs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void SleepUntilNs(int64_t ANs) {
    timespec ts{time_t(ANs / 1000000000), long(ANs % 1000000000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR && !GStop) {
    }
}

bool AskRealTime(int APriority) {
    sched_param param{};
    param.sched_priority = APriority;
    return pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
}

struct TRunning {
    double Sum = 0, Max = 0;
    long Count = 0;
    void Add(double AValue) {
        Sum += AValue;
        Max = std::max(Max, AValue);
        ++Count;
    }
    double Mean() const { return Count ? Sum / double(Count) : 0; }
};

// The beep instants and the sound stream; the write callback runs on libpulse's thread.
struct TSound {
    pa_threaded_mainloop* Loop = nullptr;
    pa_context* Context = nullptr;
    pa_stream* Stream = nullptr;
    int64_t FirstBeepNs = 0;
    double PeriodNs = 0;
    int64_t Written = 0;        // samples written so far
    long NextBeep = 0;          // index of the next beep not yet placed
    int64_t BeepStart = -1;     // sample index where the placed beep starts
    const char* Sink = nullptr; // null: the default output
    double Hz = BeepHz;
    int Every = 1; // beeps for every Every-th flash, from flash Phase on
    int Phase = 0;
    long Missed = 0;
    bool RealTime = false;
    bool AskedRealTime = false;
    std::atomic<bool> Timed{false}; // libpulse reports a playing time
    TRunning LatencyMs;
    std::vector<float> Block;
};

void Write(pa_stream* AStream, size_t ABytes, void* AUser) {
    auto& s = *static_cast<TSound*>(AUser);
    if (!s.AskedRealTime) {
        s.AskedRealTime = true;
        s.RealTime = AskRealTime(20);
    }
    const size_t count = ABytes / sizeof(float);
    s.Block.assign(count, 0.0f);
    pa_usec_t playing = 0;
    if (pa_stream_get_time(AStream, &playing) == 0 && s.FirstBeepNs > 0) {
        s.Timed = true;
        const double nowNs = double(MonotonicNs());
        // When the first sample of this block plays.
        const double firstNs =
            nowNs + (double(s.Written) * 1e6 / SampleRate - double(playing)) * 1e3;
        s.LatencyMs.Add((firstNs - nowNs) / 1e6);
        const double endNs = firstNs + double(count) * 1e9 / SampleRate;
        for (;;) {
            const double beepNs = double(s.FirstBeepNs) + double(s.NextBeep) * s.PeriodNs;
            if (beepNs >= endNs)
                break;
            if (s.NextBeep % s.Every != s.Phase) {
                // The other stream's turn.
            } else if (beepNs < firstNs) {
                ++s.Missed; // its instant was already written: no beep rather than a late one
            } else {
                s.BeepStart = s.Written + std::llround((beepNs - firstNs) * SampleRate / 1e9);
            }
            ++s.NextBeep;
        }
    } else if (pa_stream_get_time(AStream, &playing) == 0) {
        s.Timed = true;
    }
    const int64_t beepSamples = int64_t(BeepSeconds * SampleRate);
    for (size_t i = 0; i < count; ++i) {
        const int64_t at = s.Written + int64_t(i) - s.BeepStart;
        if (s.BeepStart >= 0 && at >= 0 && at < beepSamples)
            s.Block[i] = float(BeepLevel * std::sin(2 * M_PI * s.Hz * double(at) / SampleRate));
    }
    pa_stream_write(AStream, s.Block.data(), count * sizeof(float), nullptr, 0, PA_SEEK_RELATIVE);
    s.Written += int64_t(count);
}

void Signal(pa_context*, void* AUser) {
    pa_threaded_mainloop_signal(static_cast<TSound*>(AUser)->Loop, 0);
}

void StreamSignal(pa_stream*, void* AUser) {
    pa_threaded_mainloop_signal(static_cast<TSound*>(AUser)->Loop, 0);
}

bool OpenSound(TSound& s) {
    s.Loop = pa_threaded_mainloop_new();
    s.Context = pa_context_new(pa_threaded_mainloop_get_api(s.Loop), "av_reference");
    pa_context_set_state_callback(s.Context, Signal, &s);
    if (pa_context_connect(s.Context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
        pa_threaded_mainloop_start(s.Loop) < 0)
        return false;
    pa_threaded_mainloop_lock(s.Loop);
    pa_context_state_t state;
    while ((state = pa_context_get_state(s.Context)) != PA_CONTEXT_READY) {
        if (!PA_CONTEXT_IS_GOOD(state)) {
            pa_threaded_mainloop_unlock(s.Loop);
            return false;
        }
        pa_threaded_mainloop_wait(s.Loop);
    }
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, SampleRate, 1};
    s.Stream = pa_stream_new(s.Context, "beep", &spec, nullptr);
    pa_stream_set_state_callback(s.Stream, StreamSignal, &s);
    pa_stream_set_write_callback(s.Stream, Write, &s);
    pa_buffer_attr attr;
    std::memset(&attr, 0xff, sizeof attr);
    attr.tlength = uint32_t(pa_usec_to_bytes(TargetBufferUs(), &spec));
    attr.minreq = uint32_t(pa_usec_to_bytes(TargetBufferUs() / 4, &spec));
    const auto flags = pa_stream_flags_t(PA_STREAM_INTERPOLATE_TIMING |
                                         PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_ADJUST_LATENCY);
    bool ok = pa_stream_connect_playback(s.Stream, s.Sink, &attr, flags, nullptr, nullptr) == 0;
    pa_stream_state_t streamState;
    while (ok && (streamState = pa_stream_get_state(s.Stream)) != PA_STREAM_READY) {
        ok = PA_STREAM_IS_GOOD(streamState);
        if (ok)
            pa_threaded_mainloop_wait(s.Loop);
    }
    pa_threaded_mainloop_unlock(s.Loop);
    return ok;
}

void OnSignal(int) {
    GStop = true;
}

} // namespace

int main(int argc, char** argv) {
    const double periodMs = argc > 1 ? std::atof(argv[1]) : 1024.7;
    if (periodMs < 2 * FlashSeconds * 1000) {
        std::fprintf(stderr, "usage: %s [PERIOD_MS [SECOND_SINK]], PERIOD_MS at least %g\n",
                     argv[0], 2 * FlashSeconds * 1000);
        return 1;
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);

    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "av_reference: cannot open the X display\n");
        return 1;
    }
    const int screen = DefaultScreen(display);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = BlackPixel(display, screen);
    const Window window = XCreateWindow(
        display, RootWindow(display, screen), 0, 0, unsigned(DisplayWidth(display, screen)),
        unsigned(DisplayHeight(display, screen)), 0, CopyFromParent, InputOutput, CopyFromParent,
        CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(display, window);
    const GC gc = XCreateGC(display, window, 0, nullptr);
    XSync(display, False);

    TSound sound, second;
    sound.PeriodNs = second.PeriodNs = periodMs * 1e6;
    const bool two = argc > 2;
    if (two) {
        sound.Every = second.Every = 2;
        second.Phase = 1;
        second.Sink = argv[2];
        second.Hz = 2 * BeepHz;
    }
    for (TSound* s : {&sound, &second}) {
        if (s == &second && !two)
            break;
        if (!OpenSound(*s)) {
            std::fprintf(stderr, "av_reference: cannot play into the sound server (%s)\n",
                         pa_strerror(pa_context_errno(s->Context)));
            return 1;
        }
        while (!s->Timed && !GStop)
            SleepUntilNs(MonotonicNs() + 10000000);
    }
    const bool flashRealTime = AskRealTime(30);
    // Leave the sound a second to settle before the first beep is placed.
    const int64_t firstNs = MonotonicNs() + 1000000000;
    for (TSound* s : {&sound, &second}) {
        if (s == &second && !two)
            break;
        pa_threaded_mainloop_lock(s->Loop);
        s->FirstBeepNs = firstNs;
        pa_threaded_mainloop_unlock(s->Loop);
    }
    std::printf("ready\n");
    std::fflush(stdout);

    const auto width = unsigned(DisplayWidth(display, screen));
    const auto height = unsigned(DisplayHeight(display, screen));
    TRunning lateMs;
    for (long k = 0; !GStop; ++k) {
        const int64_t atNs = firstNs + int64_t(std::llround(double(k) * sound.PeriodNs));
        SleepUntilNs(atNs);
        if (GStop)
            break;
        XSetForeground(display, gc, WhitePixel(display, screen));
        XFillRectangle(display, window, gc, 0, 0, width, height);
        XSync(display, False);
        lateMs.Add(double(MonotonicNs() - atNs) / 1e6);
        std::printf("flash %lld\n", (long long)atNs);
        std::fflush(stdout);
        SleepUntilNs(atNs + int64_t(FlashSeconds * 1e9));
        XSetForeground(display, gc, BlackPixel(display, screen));
        XFillRectangle(display, window, gc, 0, 0, width, height);
        XSync(display, False);
    }

    pa_threaded_mainloop_lock(sound.Loop);
    const TRunning latency = sound.LatencyMs;
    long missed = sound.Missed;
    const bool soundRealTime = sound.RealTime;
    pa_threaded_mainloop_unlock(sound.Loop);
    pa_threaded_mainloop_stop(sound.Loop);
    if (two) {
        pa_threaded_mainloop_lock(second.Loop);
        missed += second.Missed;
        pa_threaded_mainloop_unlock(second.Loop);
        pa_threaded_mainloop_stop(second.Loop);
    }
    std::fprintf(stderr,
                 "reference: %ld flashes, reaching the X server %.2f ms late on average (%.2f "
                 "at most); sound latency %.1f ms on average (%.1f at most); %ld beeps missed; "
                 "real-time priority: flashes %s, sound %s\n",
                 lateMs.Count, lateMs.Mean(), lateMs.Max, latency.Mean(), latency.Max, missed,
                 flashRealTime ? "yes" : "no", soundRealTime ? "yes" : "no");
    XCloseDisplay(display);
    return 0;
}
