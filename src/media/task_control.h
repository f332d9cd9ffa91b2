#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

// Stop and pause requests shared by an encoder and its tasks, and the recording clock: time
// that stands still while paused, so real-time inputs leave paused time out of their files.
// Every method may be called from any thread.
class TTaskControl {
public:
    void RequestStop();
    bool StopRequested() const;
    void SetPaused(bool APaused);
    bool Paused() const;

    // Microseconds of unpaused time since the control was made.
    int64_t RecordingTimeUs() const;

    // Blocks while paused. False when a stop was requested.
    bool WaitWhilePaused();
    // Blocks until the recording clock reaches ATimeUs (not counting pauses). False on stop.
    bool WaitForRecordingTime(int64_t ATimeUs);
    // Blocks until APredicate (evaluated under the control's lock) holds, or a stop.
    // Producers that change what the predicate reads call Wake() afterwards.
    template <class TPredicate> bool WaitFor(TPredicate APredicate) {
        std::unique_lock lock(FMutex);
        FWake.wait(lock, [&] { return FStop || APredicate(); });
        return !FStop;
    }
    void Wake();

private:
    using TClock = std::chrono::steady_clock;
    int64_t RecordingTimeLocked() const;

    mutable std::mutex FMutex;
    std::condition_variable FWake;
    bool FStop = false;
    bool FPaused = false;
    // Copies of the two flags for the per-frame checks, which then take no lock.
    std::atomic<bool> FStopFlag{false};
    std::atomic<bool> FPausedFlag{false};
    TClock::time_point FOrigin = TClock::now();
    TClock::time_point FPauseStart;
    TClock::duration FPausedTotal{0};
};
