#pragma once

#include <QByteArray>
#include <cstdint>
#include <functional>
#include <mutex>

// Real-time pacing of a screen recording's grabs, with the diagnostic frame log.
// A frame that arrives when the recording is behind its schedule is skipped: the canvas keeps
// the previous picture and the grab's cost is saved. Time spent paused does not count.
class TFramePacer {
public:
    // Milliseconds of a monotonic clock.
    using TClock = std::function<int64_t()>;

    enum TMark : uint8_t { NoMark = 0, Skipped = 1, Grabbed = 2 };
    // Entries of the frame log (hexadecimal FFFFF); frames from this number on are not marked.
    static constexpr int FrameLogSize = 0xFFFFF;
    static constexpr int64_t FirstUnloggedFrame = 0xFFFFE;

    // Any thread, before the recording's first frame; at least 1 frame per second.
    explicit TFramePacer(int framesPerSecond, bool frameLogEnabled, TClock clock = {});

    // Encoder thread, once per requested frame, numbered from 1: whether to grab and draw
    // this frame (false: leave the canvas as it is). Frame 1 is always drawn and not logged.
    bool FrameIsDue(int64_t frameNumber);

    // Any thread: the recording was paused / resumed. Repeated calls are harmless.
    void Pause();
    void Resume();

    // Encoder thread, or any thread once the recording has ended: one TMark per frame number
    // (the form SaveFrameLog writes); empty when the log is off.
    const QByteArray& FrameLog() const { return FFrameLog; }
    double FrameIntervalMs() const { return FFrameInterval; }

private:
    int64_t RecordingTimeMs(); // elapsed clock time less the paused time

    TClock FClock;
    double FFrameInterval = 0; // milliseconds
    bool FLogEnabled = false;
    QByteArray FFrameLog;
    int64_t FFirstFrameTime = 0; // recording time of frame 1

    std::mutex FPauseMutex;
    int64_t FPausedTotal = 0;
    int64_t FPauseStart = -1; // clock time of the pause in progress, -1 when running
};
