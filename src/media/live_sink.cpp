/*
 * Merges the queues that capture threads fill into one sequence for the worker. Push and Fail
 * change the state under FMutex, raise FHasWork and then wake the control. Take and TakeCaptured
 * sleep on that flag and lower it under the same mutex when nothing can be handed out, so a push
 * in between is not missed. Begin has to come first, since the clock, the waits and the wake-ups
 * go through FControl.
 */
#include "media/live_sink.h"

int TLiveSink::AddStream(AVMediaType AType, size_t AMaxQueued, bool ADropOldest) {
    std::lock_guard lock(FMutex);
    TQueue q;
    q.Sound = AType == AVMEDIA_TYPE_AUDIO;
    q.MaxQueued = AMaxQueued;
    q.DropOldest = ADropOldest;
    FQueues.push_back(std::move(q));
    return int(FQueues.size()) - 1;
}

void TLiveSink::Begin(TTaskControl& AControl) {
    FControl = &AControl;
    FClockStartUs = AControl.StartTimeUs();
}

// Only a started stream can hold back the others; TLiveInput marks all its selected ones before it
// starts their sources.
void TLiveSink::StartStream(int AStream) {
    std::lock_guard lock(FMutex);
    FQueues[size_t(AStream)].Started = true;
}

int64_t TLiveSink::ClockUs() const {
    return FControl->RecordingTimeUs() - FClockStartUs;
}

bool TLiveSink::Paused() const {
    return FControl->Paused();
}

bool TLiveSink::StopRequested() const {
    return FControl->StopRequested();
}

void TLiveSink::Push(TItem AItem) {
    {
        std::lock_guard lock(FMutex);
        if (AItem.Stream < 0 || AItem.Stream >= int(FQueues.size()) || FFailed)
            return;
        TQueue& q = FQueues[size_t(AItem.Stream)];
        if (q.Items.size() >= q.MaxQueued) {
            // With a limit of 60, the 61st waiting picture pushes out the first; in a queue that
            // may not drop, the item over the limit fails the whole input and later ones are
            // ignored.
            if (!q.DropOldest) {
                FFailed = true;
                FError = QStringLiteral("The recording cannot keep up with its live input");
                FHasWork = true;
            } else {
                q.Items.pop_front();
            }
        }
        if (!FFailed) {
            // The maximum keeps this mark from moving back, and it stays when items are taken or
            // dropped, so an empty queue still tells how far its stream has come.
            q.CapturedUntilUs = std::max(q.CapturedUntilUs, EndOf(AItem));
            q.Items.push_back(std::move(AItem));
        }
        FHasWork = true;
    }
    FControl->Wake();
}

void TLiveSink::Fail(const QString& AMessage) {
    {
        std::lock_guard lock(FMutex);
        if (FFailed)
            return;
        FFailed = true;
        FError = AMessage;
        FHasWork = true;
    }
    FControl->Wake();
}

TReadResult TLiveSink::Take(TItem& AItem, QString& AError) {
    for (;;) {
        // The control's lock is taken first, then ours (inside the predicate); producers
        // never hold ours while they wake the control.
        if (!FControl->WaitFor([this] { return FHasWork.load(); }))
            return TReadResult::Stopped;
        std::lock_guard lock(FMutex);
        if (FFailed) {
            AError = FError;
            return TReadResult::Error;
        }
        TQueue* pick = nullptr;
        for (TQueue& q : FQueues)
            if (!q.Items.empty() && (!pick || EndOf(q.Items.front()) < EndOf(pick->Items.front())))
                pick = &q;
        // Say a picture ends at 40000 and the sound queue is empty, captured until 30000: the
        // picture waits, because a block ending at 35000 could still come first. Once sound has
        // reached 40000 it no longer holds the picture back.
        if (pick) {
            const int64_t end = EndOf(pick->Items.front());
            for (const TQueue& q : FQueues)
                if (q.Started && q.Items.empty() && q.CapturedUntilUs < end)
                    pick = nullptr; // that stream has not got so far yet
        }
        bool more = false;
        if (pick) {
            AItem = std::move(pick->Items.front());
            pick->Items.pop_front();
            for (const TQueue& q : FQueues)
                more = more || !q.Items.empty();
        }
        // Lowered also when items wait for a lagging stream; the loop then sleeps until the next
        // Push or Fail instead of spinning.
        FHasWork = more;
        if (pick)
            return TReadResult::Frame;
    }
}

bool TLiveSink::WaitForWork(std::chrono::steady_clock::time_point ADeadline) {
    return FControl->WaitUntil([this] { return FHasWork.load() || FControl->StopRequested(); },
                               ADeadline);
}

bool TLiveSink::TakeCaptured(TItem& AItem, int64_t AUntilUs, bool ACutSound,
                             std::chrono::steady_clock::time_point ADeadline) {
    const auto wanted = [&](const TQueue& AQueue, const TItem& AHead) {
        if (!AQueue.Sound)
            return !ACutSound && AHead.TimeUs < AUntilUs;
        return ACutSound ? AHead.TimeUs < AUntilUs : EndOf(AHead) <= AUntilUs;
    };
    for (;;) {
        {
            std::lock_guard lock(FMutex);
            if (FFailed)
                return false;
            TQueue* pick = nullptr;
            for (TQueue& q : FQueues)
                if (!q.Items.empty() && wanted(q, q.Items.front()) &&
                    (!pick || EndOf(q.Items.front()) < EndOf(pick->Items.front())))
                    pick = &q;
            if (pick) {
                AItem = std::move(pick->Items.front());
                pick->Items.pop_front();
                AVFrame* f = AItem.Frame.get();
                // A block from 995000 lasting 10000 at 48000 Hz, cut at 1000000, keeps 5000
                // microseconds, which is 240 samples; the duration is then worked out again from
                // the samples. At least one sample stays, even when the rest rounds to zero.
                if (pick->Sound && f && f->sample_rate > 0 && EndOf(AItem) > AUntilUs) {
                    f->nb_samples = int(std::max<int64_t>(
                        1, av_rescale(AUntilUs - AItem.TimeUs, f->sample_rate, 1000000)));
                    AItem.DurationUs = av_rescale(f->nb_samples, 1000000, f->sample_rate);
                }
                return true;
            }
            // Nothing suitable is queued, so waiting helps only while a started stream has not
            // reached AUntilUs; with ACutSound the picture streams do not count.
            bool behind = false;
            for (const TQueue& q : FQueues)
                behind = behind ||
                         ((q.Sound || !ACutSound) && q.Started && q.CapturedUntilUs < AUntilUs);
            if (!behind)
                return false;
            FHasWork = false; // the next Push wakes the wait below
        }
        if (!FControl->WaitUntil([this] { return FHasWork.load(); }, ADeadline))
            return false;
    }
}
