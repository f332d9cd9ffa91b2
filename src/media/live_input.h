#pragma once

#include "media/live_sink.h"
#include "media/live_source.h"
#include "media/media_input.h"

#include <memory>
#include <vector>

// An input whose streams come from live capture devices ("dshow", "gdicapture"): one stream
// per source, all stamped on the task's recording clock, so that pictures and sound of one
// task stay together and paused time is left out. The sources capture on threads of their
// own from Begin to End; Read hands over what they captured, earliest first.
class TLiveInput : public TMediaInput {
public:
    TLiveInput(QString AName, std::vector<std::unique_ptr<TLiveSource>> ASources);
    ~TLiveInput() override;

    QString Name() const override { return FName; }
    const std::vector<TInputStream>& Streams() const override { return FStreams; }
    bool Live() const override { return true; }
    bool SelectStreams(const std::vector<int>& AStreams, QString& AError) override;
    void Begin(TTaskControl& AControl, int64_t ASkipToUs) override;
    TReadResult Read(TInputFrame& AFrame, QString& AError) override;
    bool WaitReadable(TTaskControl& AControl, int64_t AUntilUs) override;
    TReadResult ReadCaptured(TInputFrame& AFrame, int64_t AUntilUs, bool ACutSound,
                             std::chrono::steady_clock::time_point ADeadline) override;
    void End() override;

private:
    void Hand(TInputFrame& AFrame) const; // what FCurrent holds

    QString FName;
    std::vector<std::unique_ptr<TLiveSource>> FSources;
    std::vector<TInputStream> FStreams;
    std::vector<bool> FSelected;
    TLiveSink FSink;
    TLiveSink::TItem FCurrent;
};
