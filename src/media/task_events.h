#pragma once

#include "media/encoder_records.h"

// What a running task reports to its encoder. Called on the task's worker thread.
class ITaskEvents {
public:
    virtual ~ITaskEvents() = default;
    virtual void TaskProgress(const TProgressInfo& AInfo) = 0;
    virtual bool VideoInputHookWanted() const = 0;
    virtual void TaskVideoInputHook(THookInfo& AInfo) = 0;
    virtual bool PreviewWanted() const = 0;
    virtual void TaskPreview(const TPreviewInfo& AInfo) = 0;
};
