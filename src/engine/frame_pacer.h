#pragma once

#include "media/task_control.h"

#include <QByteArray>
#include <cstdint>
#include <memory>

// Real-time pacing of a screen recording's grabs, with the diagnostic frame log.
// A frame that arrives when the recording is behind its schedule is skipped: the canvas keeps
// the previous picture and the grab's cost is saved. The schedule runs on the recording's
// clock, which its encoder pauses, so time spent paused does not count.
class TFramePacer {
public:
    enum TMark : uint8_t { NoMark = 0, Skipped = 1, Grabbed = 2 };
    // Entries of the frame log (hexadecimal FFFFF); frames from this number on are not marked.
    static constexpr int FrameLogSize = 0xFFFFF;
    static constexpr int64_t FirstUnloggedFrame = 0xFFFFE;

    // Any thread, before the recording's first frame; at least 1 frame per second. Without a
    // clock the pacer has one of its own, never paused.
    TFramePacer(int framesPerSecond, bool frameLogEnabled,
                std::shared_ptr<const TRecordingClock> clock = {});

    // Encoder thread, once per requested frame, numbered from 1 (numbers the input passed over
    // are logged as skipped): whether to grab and draw this frame (false: leave the canvas as
    // it is). Frame 1 is always drawn and not logged.
    bool FrameIsDue(int64_t frameNumber);

    // Encoder thread, or any thread once the recording has ended: one TMark per frame number
    // (the form SaveFrameLog writes); empty when the log is off.
    const QByteArray& FrameLog() const { return FFrameLog; }
    double FrameIntervalMs() const { return FFrameInterval; }

private:
    std::shared_ptr<const TRecordingClock> FClock;
    double FFrameInterval = 0; // milliseconds
    bool FLogEnabled = false;
    QByteArray FFrameLog;
    int64_t FFirstFrameTime = 0; // recording clock at frame 1, microseconds
    int64_t FLastFrame = 0;      // the highest frame number asked for
};
