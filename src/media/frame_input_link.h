#pragma once

#include "media/frame_input_adapter.h"

#include <QString>
#include <mutex>

// What the registry holds for an adapter: the device reaches the adapter only through this
// link, which the adapter cuts when it is destroyed.
struct TFrameInputLink {
    std::mutex Mutex;
    TFrameInputAdapter* Adapter = nullptr; // null once the adapter is gone

    // Task worker thread. The handler's result; negative with AError when the frame cannot be
    // had (handler refused, adapter gone, no handler).
    int ReadFrame(TFrameCanvas& ACanvas, const TInputFrameInfo& AInfo, QString& AError);

private:
    int CallLocked(TFrameCanvas& ACanvas, const TInputFrameInfo& AInfo, QString& AError);
};
