#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

// The pause-aware clock of one recording: microseconds of a monotonic clock less the time spent
// paused. Its encoder's tasks and the pacing of its frames read the same instance, so a pause
// holds them both at once. Every method may be called from any thread.
class TRecordingClock {
public:
    // Microseconds of a monotonic clock; the steady clock when empty.
    using TSource = std::function<int64_t()>;

    explicit TRecordingClock(TSource ASource = {});
    // Time that has run while not paused, from an arbitrary origin.
    int64_t NowUs() const;
    // Repeated calls with the same value have no effect.
    void SetPaused(bool APaused);
    bool Paused() const;
    // Marks now as the recording's start: its first picture was grabbed at this instant,
    // before the encoder and its inputs were set up, and the tasks count their time from here.
    // The first mark stays.
    void MarkStart();
    // The marked start, on NowUs's scale; empty when none was marked.
    std::optional<int64_t> MarkedStartUs() const;

private:
    TSource FSource;
    mutable std::mutex FMutex;
    std::optional<int64_t> FStartUs;
    int64_t FPausedTotal = 0;
    int64_t FPauseStart = -1; // source time of the pause in progress; -1 while running
};

// Stop and pause requests shared by an encoder and its tasks, and the recording clock that
// real-time inputs pace themselves by, so that paused time stays out of their files.
// Every method may be called from any thread.
class TTaskControl {
public:
    // With a clock of its own, or with the one offered on this thread (TClockOffer).
    TTaskControl();
    explicit TTaskControl(std::shared_ptr<TRecordingClock> AClock);

    // While an offer lives, every control made on the thread that made the offer uses the
    // offered clock: an encoder's owner thus hands a recording's clock to the control that the
    // encoder's Start makes. Offers nest; the innermost wins. Owner thread.
    class TClockOffer {
    public:
        explicit TClockOffer(std::shared_ptr<TRecordingClock> AClock);
        ~TClockOffer();
        TClockOffer(const TClockOffer&) = delete;
        TClockOffer& operator=(const TClockOffer&) = delete;

    private:
        std::shared_ptr<TRecordingClock> FOuter;
    };

    void RequestStop();
    bool StopRequested() const;
    // Pauses or resumes the clock as well.
    void SetPaused(bool APaused);
    bool Paused() const;

    const std::shared_ptr<TRecordingClock>& Clock() const { return FClock; }
    // Microseconds of unpaused time since the control was made, or since the start marked on
    // its clock before that.
    int64_t RecordingTimeUs() const;
    // The recording time a task's real-time inputs count from: 0 after a marked start, else now.
    int64_t StartTimeUs() const;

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
    // Blocks until APredicate holds or ADeadline passes, a stop notwithstanding: after a stop a
    // task still takes what its live inputs captured before it. Whether APredicate holds.
    template <class TPredicate>
    bool WaitUntil(TPredicate APredicate, std::chrono::steady_clock::time_point ADeadline) {
        std::unique_lock lock(FMutex);
        return FWake.wait_until(lock, ADeadline, [&] { return APredicate(); });
    }
    void Wake();

private:
    int64_t RecordingTimeLocked() const;

    mutable std::mutex FMutex;
    std::condition_variable FWake;
    bool FStop = false;
    bool FPaused = false;
    // Copies of the two flags for the per-frame checks, which then take no lock.
    std::atomic<bool> FStopFlag{false};
    std::atomic<bool> FPausedFlag{false};
    std::shared_ptr<TRecordingClock> FClock;
    int64_t FOriginUs = 0; // clock time when the control was made, or of the marked start
};
