/*
 * Connects an adapter to the inputs that use it through a shared link that can outlive it. The
 * link's mutex guards its pointer to the adapter and is held during a handler call, so destruction
 * and a running call exclude each other.
 */
#include "media/frame_input_adapter.h"

#include "media/frame_input_link.h"
#include "media/live_object_registry.h"
#include "media/main_thread_queue.h"

TFrameInputAdapter::TFrameInputAdapter() : FLink(std::make_shared<TFrameInputLink>()) {
    FLink->Adapter = this;
    // Registered only after the link points here, since an input may look up the id from then on.
    FId = TLiveObjectRegistry::Instance().Register(FLink);
}

TFrameInputAdapter::~TFrameInputAdapter() {
    // The id goes first, so that no new input finds the link while it is being cut.
    TLiveObjectRegistry::Instance().Unregister(FId);
    std::lock_guard lock(FLink->Mutex); // waits for a running handler call
    FLink->Adapter = nullptr;
}

QString TFrameInputAdapter::IdText() const {
    return TLiveObjectRegistry::IdText(FId);
}

// The caller holds the link's Mutex; the canvas is locked second, just around the handler.
int TFrameInputLink::CallLocked(TFrameCanvas& ACanvas, const TInputFrameInfo& AInfo,
                                QString& AError) {
    if (!Adapter) {
        AError = QStringLiteral("The frame input adapter no longer exists");
        return -1;
    }
    if (!Adapter->OnReadFrameCanvas) {
        AError = QStringLiteral("The frame input adapter has no OnReadFrameCanvas handler");
        return -1;
    }
    std::lock_guard canvasLock(ACanvas.Mutex());
    const int result = Adapter->OnReadFrameCanvas(*Adapter, ACanvas, AInfo);
    if (result < 0)
        AError = QStringLiteral("The frame source refused frame %1 (result %2)")
                     .arg(AInfo.FrameNumber)
                     .arg(result);
    return result;
}

int TFrameInputLink::ReadFrame(TFrameCanvas& ACanvas, const TInputFrameInfo& AInfo,
                               QString& AError) {
    {
        std::lock_guard lock(Mutex);
        // Without an adapter the direct path is taken too, and CallLocked sets the error.
        if (!Adapter || !Adapter->TriggerEventInMainThread || !TMainThreadQueue::Available())
            return CallLocked(ACanvas, AInfo, AError);
    }
    // The worker waits without holding the link, so the adapter may be destroyed on the main
    // thread meanwhile; the call then finds it gone.
    int result = -1;
    TMainThreadQueue::RunBlocking([&] {
        std::lock_guard lock(Mutex);
        result = CallLocked(ACanvas, AInfo, AError);
    });
    return result;
}
