#pragma once

#include "media/live_sink.h"
#include "media/media_input.h"

#include <QString>

// One capture device of a live input (a camera, a sound source). It captures on a thread of
// its own from Start to Stop and hands what it captures to the sink, stamped on the sink's
// clock, dropping what arrives while the task is paused.
class TLiveSource {
public:
    virtual ~TLiveSource() = default;
    // Any thread. For messages.
    virtual QString Name() const = 0;
    // Any thread. The one stream this source delivers.
    virtual const TInputStream& Stream() const = 0;
    // Worker thread, once. Starts capturing into ASink as its stream AStream; a failure is
    // reported through ASink.Fail.
    virtual void Start(TLiveSink& ASink, int AStream) = 0;
    // Worker or owner thread. Ends capturing and returns when the capture thread has ended;
    // does nothing when not started.
    virtual void Stop() = 0;
};
