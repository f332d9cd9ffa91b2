#include "media/live_sink.h"

int TLiveSink::AddStream(size_t AMaxQueued, bool ADropOldest) {
    std::lock_guard lock(FMutex);
    TQueue q;
    q.MaxQueued = AMaxQueued;
    q.DropOldest = ADropOldest;
    FQueues.push_back(std::move(q));
    return int(FQueues.size()) - 1;
}

void TLiveSink::Begin(TTaskControl& AControl) {
    FControl = &AControl;
    FClockStartUs = AControl.RecordingTimeUs();
}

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
            if (!q.DropOldest) {
                FFailed = true;
                FError = QStringLiteral("The recording cannot keep up with its live input");
                FHasWork = true;
            } else {
                q.Items.pop_front();
            }
        }
        if (!FFailed) {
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
        FHasWork = more;
        if (pick)
            return TReadResult::Frame;
    }
}
