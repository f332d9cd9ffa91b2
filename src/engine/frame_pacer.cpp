#include "engine/frame_pacer.h"

#include <algorithm>

TFramePacer::TFramePacer(int framesPerSecond, bool frameLogEnabled,
                         std::shared_ptr<const TRecordingClock> clock)
    : FClock(clock ? std::move(clock) : std::make_shared<TRecordingClock>()),
      FLogEnabled(frameLogEnabled) {
    FFrameInterval = 1000.0 / std::max(1, framesPerSecond);
    if (FLogEnabled)
        FFrameLog = QByteArray(FrameLogSize, char(NoMark));
}

bool TFramePacer::FrameIsDue(int64_t frameNumber) {
    if (frameNumber <= 1) {
        // Grabbed ahead at the marked start, or now.
        FFirstFrameTime = FClock->MarkedStartUs().value_or(FClock->NowUs());
        FLastFrame = 1;
        return true;
    }
    // Frames the input passed over, their time gone by, were not grabbed either.
    if (FLogEnabled)
        for (int64_t n = FLastFrame + 1; n < frameNumber && n < FirstUnloggedFrame; ++n)
            FFrameLog[qsizetype(n)] = char(Skipped);
    FLastFrame = std::max(FLastFrame, frameNumber);
    const double elapsedMs = double(FClock->NowUs() - FFirstFrameTime) / 1000.0;
    // Frame n is due (n - 1) intervals after frame 1. A frame is behind only when a whole
    // further interval has passed: the frame input asks for each frame once its time has come,
    // so every frame is a little late, and that slack must not count as falling behind.
    const bool behind = elapsedMs > double(frameNumber) * FFrameInterval;
    if (FLogEnabled && frameNumber < FirstUnloggedFrame)
        FFrameLog[qsizetype(frameNumber)] = char(behind ? Skipped : Grabbed);
    return !behind;
}
