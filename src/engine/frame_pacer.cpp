#include "engine/frame_pacer.h"

#include <algorithm>

TFramePacer::TFramePacer(int framesPerSecond, bool frameLogEnabled,
                         std::shared_ptr<const TRecordingClock> clock)
    : FClock(clock ? std::move(clock) : std::make_shared<TRecordingClock>()),
      FLogEnabled(frameLogEnabled) {
    FFramesPerSecond = std::max(1, framesPerSecond);
    FFrameInterval = 1000.0 / FFramesPerSecond;
    if (FLogEnabled)
        FFrameLog = QByteArray(FrameLogSize, char(NoMark));
}

bool TFramePacer::FrameIsDue(int64_t frameNumber) {
    if (frameNumber <= 1) {
        // Grabbed ahead at the marked start, or now.
        FFirstFrameTime = FClock->MarkedStartUs().value_or(FClock->NowUs());
        return true;
    }
    const double elapsedMs = double(FClock->NowUs() - FFirstFrameTime) / 1000.0;
    // Frame n is due (n - 1) intervals after frame 1. A frame is behind only when a whole
    // further interval has passed: the frame input asks for each frame once its time has come,
    // so every frame is a little late, and that slack must not count as falling behind.
    // In the first second the slack is StartSlackMs: the first frames come late from the
    // start (the encoder begins after the first picture, and its first frames take several
    // intervals), and a picture grabbed late is truer than the first one repeated.
    const double slackMs =
        frameNumber <= FFramesPerSecond ? std::max(FFrameInterval, StartSlackMs) : FFrameInterval;
    const bool behind = elapsedMs > double(frameNumber - 1) * FFrameInterval + slackMs;
    if (FLogEnabled && frameNumber < FirstUnloggedFrame)
        FFrameLog[qsizetype(frameNumber)] = char(behind ? Skipped : Grabbed);
    return !behind;
}
