#include "media/task_control.h"

void TTaskControl::RequestStop() {
    {
        std::lock_guard lock(FMutex);
        FStop = true;
        FStopFlag = true;
    }
    FWake.notify_all();
}

bool TTaskControl::StopRequested() const {
    return FStopFlag;
}

void TTaskControl::SetPaused(bool APaused) {
    {
        std::lock_guard lock(FMutex);
        if (APaused == FPaused)
            return;
        FPaused = APaused;
        FPausedFlag = APaused;
        if (APaused)
            FPauseStart = TClock::now();
        else
            FPausedTotal += TClock::now() - FPauseStart;
    }
    FWake.notify_all();
}

bool TTaskControl::Paused() const {
    return FPausedFlag;
}

int64_t TTaskControl::RecordingTimeLocked() const {
    const TClock::time_point now = FPaused ? FPauseStart : TClock::now();
    return std::chrono::duration_cast<std::chrono::microseconds>(now - FOrigin - FPausedTotal)
        .count();
}

int64_t TTaskControl::RecordingTimeUs() const {
    std::lock_guard lock(FMutex);
    return RecordingTimeLocked();
}

bool TTaskControl::WaitWhilePaused() {
    if (!FPausedFlag && !FStopFlag)
        return true;
    std::unique_lock lock(FMutex);
    FWake.wait(lock, [&] { return FStop || !FPaused; });
    return !FStop;
}

bool TTaskControl::WaitForRecordingTime(int64_t ATimeUs) {
    std::unique_lock lock(FMutex);
    for (;;) {
        if (FStop)
            return false;
        if (FPaused) {
            FWake.wait(lock);
            continue;
        }
        const int64_t now = RecordingTimeLocked();
        if (now >= ATimeUs)
            return true;
        FWake.wait_for(lock, std::chrono::microseconds(ATimeUs - now));
    }
}

void TTaskControl::Wake() {
    { std::lock_guard lock(FMutex); }
    FWake.notify_all();
}
