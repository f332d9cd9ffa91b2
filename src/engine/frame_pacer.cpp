#include "engine/frame_pacer.h"

#include <algorithm>
#include <chrono>

namespace {
int64_t SteadyClockMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

TFramePacer::TFramePacer(int framesPerSecond, bool frameLogEnabled, TClock clock)
    : FClock(clock ? std::move(clock) : TClock(&SteadyClockMs)), FLogEnabled(frameLogEnabled) {
    FFrameInterval = 1000.0 / std::max(1, framesPerSecond);
    if (FLogEnabled)
        FFrameLog = QByteArray(FrameLogSize, char(NoMark));
}

int64_t TFramePacer::RecordingTimeMs() {
    const int64_t now = FClock();
    std::lock_guard lock(FPauseMutex);
    int64_t paused = FPausedTotal;
    if (FPauseStart >= 0)
        paused += now - FPauseStart;
    return now - paused;
}

bool TFramePacer::FrameIsDue(int64_t frameNumber) {
    if (frameNumber <= 1) {
        FFirstFrameTime = RecordingTimeMs();
        return true;
    }
    const int64_t elapsed = RecordingTimeMs() - FFirstFrameTime;
    // Frame n is due (n - 1) intervals after frame 1. A frame is behind only when a whole
    // further interval has passed: the frame input asks for each frame once its time has come,
    // so every frame is a little late, and that slack must not count as falling behind.
    const bool behind = double(elapsed) > double(frameNumber) * FFrameInterval;
    if (FLogEnabled && frameNumber < FirstUnloggedFrame)
        FFrameLog[qsizetype(frameNumber)] = char(behind ? Skipped : Grabbed);
    return !behind;
}

void TFramePacer::Pause() {
    const int64_t now = FClock();
    std::lock_guard lock(FPauseMutex);
    if (FPauseStart < 0)
        FPauseStart = now;
}

void TFramePacer::Resume() {
    const int64_t now = FClock();
    std::lock_guard lock(FPauseMutex);
    if (FPauseStart >= 0) {
        FPausedTotal += now - FPauseStart;
        FPauseStart = -1;
    }
}
