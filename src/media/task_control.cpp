/*
 * Keeps recording time, which stands still during pauses, and lets the threads of a recording wait
 * on it. A control takes its clock from the caller, from the offer on its thread, or makes its
 * own, and measures from an origin fixed at construction. State changes are made under the
 * control's mutex and then announced, so sleeping waiters test them again.
 */
#include "media/task_control.h"

namespace {

int64_t SteadyClockUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

thread_local std::shared_ptr<TRecordingClock> t_offeredClock;

} // namespace

TRecordingClock::TRecordingClock(TSource ASource)
    : FSource(ASource ? std::move(ASource) : TSource(&SteadyClockUs)) {}

// Paused at 1000 with 200 already lost, it stays at 800; after resuming at 1500 the total is 700,
// so 1600 reads as 900.
int64_t TRecordingClock::NowUs() const {
    const int64_t now = FSource();
    std::lock_guard lock(FMutex);
    // While paused the clock stands at the pause's start.
    return (FPauseStart >= 0 ? FPauseStart : now) - FPausedTotal;
}

void TRecordingClock::SetPaused(bool APaused) {
    const int64_t now = FSource();
    std::lock_guard lock(FMutex);
    if (APaused && FPauseStart < 0) {
        FPauseStart = now;
    } else if (!APaused && FPauseStart >= 0) {
        FPausedTotal += now - FPauseStart;
        FPauseStart = -1;
    }
}

bool TRecordingClock::Paused() const {
    std::lock_guard lock(FMutex);
    return FPauseStart >= 0;
}

void TRecordingClock::MarkStart() {
    // NowUs locks FMutex itself, and the mutex is not recursive, so the time is read first.
    const int64_t now = NowUs();
    std::lock_guard lock(FMutex);
    if (!FStartUs)
        FStartUs = now;
}

std::optional<int64_t> TRecordingClock::MarkedStartUs() const {
    std::lock_guard lock(FMutex);
    return FStartUs;
}

// Offers must end in reverse order on their own thread, since each puts back the one it displaced.
TTaskControl::TClockOffer::TClockOffer(std::shared_ptr<TRecordingClock> AClock)
    : FOuter(std::move(t_offeredClock)) {
    t_offeredClock = std::move(AClock);
}

TTaskControl::TClockOffer::~TClockOffer() {
    t_offeredClock = std::move(FOuter);
}

TTaskControl::TTaskControl() : TTaskControl(t_offeredClock) {}

TTaskControl::TTaskControl(std::shared_ptr<TRecordingClock> AClock)
    : FClock(AClock ? std::move(AClock) : std::make_shared<TRecordingClock>()) {
    // Starting from the clock's state matters: otherwise SetPaused(false) on an already paused
    // clock would return early and never resume it.
    FPaused = FClock->Paused();
    FPausedFlag = FPaused;
    // Recording time runs from a start marked before the control was made (the first picture
    // grabbed then), so that it never goes below 0.
    FOriginUs = FClock->MarkedStartUs().value_or(FClock->NowUs());
}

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
        // Lock order is the control's mutex, then the clock's.
        FClock->SetPaused(APaused);
    }
    FWake.notify_all();
}

bool TTaskControl::Paused() const {
    return FPausedFlag;
}

int64_t TTaskControl::RecordingTimeLocked() const {
    return FClock->NowUs() - FOriginUs;
}

int64_t TTaskControl::RecordingTimeUs() const {
    std::lock_guard lock(FMutex);
    return RecordingTimeLocked();
}

int64_t TTaskControl::StartTimeUs() const {
    return FClock->MarkedStartUs() ? 0 : RecordingTimeUs();
}

bool TTaskControl::WaitWhilePaused() {
    if (!FPausedFlag && !FStopFlag)
        return true;
    std::unique_lock lock(FMutex);
    // A stop ends the wait even while paused.
    FWake.wait(lock, [&] { return FStop || !FPaused; });
    return !FStop;
}

bool TTaskControl::WaitForRecordingTime(int64_t ATimeUs) {
    std::unique_lock lock(FMutex);
    for (;;) {
        if (FStop)
            return false;
        // The clock stands still, so no timeout can be worked out; a resume or stop wakes this.
        if (FPaused) {
            FWake.wait(lock);
            continue;
        }
        const int64_t now = RecordingTimeLocked();
        if (now >= ATimeUs)
            return true;
        // May wake early, so the loop reads the time again.
        FWake.wait_for(lock, std::chrono::microseconds(ATimeUs - now));
    }
}

void TTaskControl::Wake() {
    { std::lock_guard lock(FMutex); }
    FWake.notify_all();
}
