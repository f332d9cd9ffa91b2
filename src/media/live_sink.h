#pragma once

#include "media/av_support.h"
#include "media/media_input.h"
#include "media/task_control.h"

#include <QString>
#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <vector>

// Where the capture threads of a live input put what they capture, stamped on the task's
// recording clock, and where the task's worker takes it from. One queue per stream. The
// worker takes the head that ends first, and only once every other running stream has
// captured up to its end, so the streams reach the file in step (and end together when the
// recording stops). Methods say which thread may call them.
class TLiveSink {
public:
    struct TItem {
        int Stream = -1;
        TAvFramePtr Frame;
        int64_t TimeUs = 0; // recording-clock time since the start
        int64_t DurationUs = 0;
    };

    // Owner thread, before Begin. A stream of pictures or sound (AType) whose queue holds at
    // most AMaxQueued items: beyond that, with ADropOldest the oldest item is dropped
    // (pictures: a late one is worthless), otherwise the input fails (sound must not be lost
    // silently).
    int AddStream(AVMediaType AType, size_t AMaxQueued, bool ADropOldest);

    // Worker thread, once: the clock the items are stamped with starts now, or at the start
    // marked on the recording's clock (TTaskControl::StartTimeUs). Then the streams that are
    // captured are started.
    void Begin(TTaskControl& AControl);
    void StartStream(int AStream);

    // Capture threads (after Begin). Recording-clock time since the start: paused time does not
    // count.
    int64_t ClockUs() const;
    bool Paused() const;
    bool StopRequested() const;
    void Push(TItem AItem);
    // The input ends with this error at the worker's next Read (the first failure counts).
    void Fail(const QString& AMessage);

    // Worker thread. Blocks until an item, a failure or a stop request.
    TReadResult Take(TItem& AItem, QString& AError);
    // Worker thread: waits until ADeadline for what would end Take's wait (an item, a failure,
    // a stop request); whether one came.
    bool WaitForWork(std::chrono::steady_clock::time_point ADeadline);
    // Worker thread, after a stop: the earliest-ending item not taken yet, waiting until
    // ADeadline while a stream it may come from has not captured up to AUntilUs. Without
    // ACutSound: a picture that starts before AUntilUs or sound that ends by then. With it:
    // sound only, that starts before AUntilUs, cut there to the sample. False when there is
    // none (or the input failed).
    bool TakeCaptured(TItem& AItem, int64_t AUntilUs, bool ACutSound,
                      std::chrono::steady_clock::time_point ADeadline);

private:
    struct TQueue {
        std::deque<TItem> Items;
        bool Sound = false;
        size_t MaxQueued = 0;
        bool DropOldest = false;
        bool Started = false;
        int64_t CapturedUntilUs = 0; // end of the latest item pushed
    };
    static int64_t EndOf(const TItem& AItem) { return AItem.TimeUs + AItem.DurationUs; }

    TTaskControl* FControl = nullptr;
    int64_t FClockStartUs = 0;
    mutable std::mutex FMutex;
    std::deque<TQueue> FQueues; // never relocated
    QString FError;
    bool FFailed = false;
    std::atomic<bool> FHasWork{false};
};
