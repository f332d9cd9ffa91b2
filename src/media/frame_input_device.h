#pragma once

#include "media/frame_input_link.h"
#include "media/media_input.h"

// The "frameinput" device: one video stream whose pictures a TFrameInputAdapter paints into a
// 24-bit blue-green-red canvas, frame n at (n - 1) / rate; with -re frame n is requested once
// the recording clock reaches that time, and frames whose time has gone by are passed over
// (the encoder repeats the picture before them).
class TFrameInputDevice : public TMediaInput {
public:
    // AFileName is the adapter's id in decimal.
    static std::unique_ptr<TFrameInputDevice>
    Open(const QString& AFileName, const TParsedInputOptions& AOptions, QString& AError);

    QString Name() const override;
    const std::vector<TInputStream>& Streams() const override { return FStreams; }
    bool SelectStreams(const std::vector<int>&, QString&) override { return true; }
    void Begin(TTaskControl& AControl, int64_t ASkipToUs) override;
    TReadResult Read(TInputFrame& AFrame, QString& AError) override;
    int64_t NextDueUs() const override;
    TReadResult ReadCaptured(TInputFrame& AFrame, int64_t AUntilUs, bool ACutSound,
                             std::chrono::steady_clock::time_point ADeadline) override;

private:
    TFrameInputDevice() = default;
    // Frame FFrameNumber + 1, now.
    TReadResult Grab(TInputFrame& AFrame, QString& AError);

    std::shared_ptr<TFrameInputLink> FLink;
    int64_t FAdapterId = 0;
    std::unique_ptr<TFrameCanvas> FCanvas;
    std::vector<TInputStream> FStreams;
    AVRational FRate{25, 1};
    bool FRealTime = false;
    TTaskControl* FControl = nullptr;
    int64_t FClockStartUs = 0;
    int64_t FFrameNumber = 0;
    TAvFramePtr FFrame;
};
