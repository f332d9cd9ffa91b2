#pragma once

#include <QString>
#include <chrono>
#include <cstdint>
#include <memory>
#include <pulse/pulseaudio.h>

// The player's sound output: one PulseAudio playback stream of packed signed 16-bit samples
// on a connection of its own. Open runs on the owner thread (so a missing server is known at
// once); everything else runs on the player's thread, except Wakeup.
class TFFPlayerOutput {
public:
    static constexpr std::chrono::milliseconds ConnectTimeout{3000};

    // Null with the reason in AError when there is no server or it refuses the stream.
    static std::unique_ptr<TFFPlayerOutput> Open(int ARate, int AChannels, QString& AError);
    ~TFFPlayerOutput();
    TFFPlayerOutput(const TFFPlayerOutput&) = delete;
    TFFPlayerOutput& operator=(const TFFPlayerOutput&) = delete;

    // Player thread. Serves the connection for at most ATimeoutUs (Wakeup ends the wait early);
    // false when the connection or the stream has failed.
    bool Step(int ATimeoutUs);
    bool Good() const;
    // Player thread. Bytes the server takes now.
    size_t Writable() const;
    bool Write(const uint8_t* AData, size_t ABytes);
    void Cork(bool ACork);
    // Player thread. Starts playing what was written even if it is less than the server
    // waits for (the end of a file).
    void Trigger();
    // Player thread. Drops what was written but not yet played.
    void Flush();
    // Player thread. How long sound written so far takes to be heard, in microseconds.
    int64_t LatencyUs() const;
    // Any thread. Ends a Step early.
    void Wakeup();
    QString Reason() const;

private:
    TFFPlayerOutput() = default;

    pa_mainloop* FLoop = nullptr;
    pa_context* FContext = nullptr;
    pa_stream* FStream = nullptr;
    pa_sample_spec FSpec{};
    // Fallback latency when the server has not reported its timing yet.
    int64_t FTargetUs = 0;
};
