#pragma once

#include "media/media_input.h"

// An input that libavformat opens (a file, or a device of libavdevice), decoded with
// libavcodec. With -re it is read at the pace of the recording clock.
class TFileInput : public TMediaInput {
public:
    static std::unique_ptr<TFileInput> Open(const QString& AFileName,
                                            const TParsedInputOptions& AOptions, QString& AError);
    ~TFileInput() override;

    QString Name() const override { return FName; }
    const std::vector<TInputStream>& Streams() const override { return FStreams; }
    int64_t DurationUs() const override;
    const AVDictionary* Metadata() const override { return FContext->metadata; }
    bool SelectStreams(const std::vector<int>& AStreams, QString& AError) override;
    void Begin(TTaskControl& AControl, int64_t ASkipToUs) override;
    TReadResult Read(TInputFrame& AFrame, QString& AError) override;

private:
    TFileInput() = default;
    int64_t ToInputUs(int64_t ATimestamp, AVRational ATimeBase) const;
    TReadResult TakeFrame(int AStream, TInputFrame& AFrame);

    QString FName;
    TAvInputPtr FContext;
    std::vector<TInputStream> FStreams;
    std::vector<TAvCodecContextPtr> FDecoders; // per stream; null when not selected
    std::vector<int64_t> FNextUs;              // predicted time of a stream's next frame
    int64_t FStartTimeUs = 0;                  // the container's start time
    bool FRealTime = false;
    TTaskControl* FControl = nullptr;
    int64_t FClockStartUs = 0;
    int64_t FPaceOffsetUs = 0;
    TAvPacketPtr FPacket;
    TAvFramePtr FFrame;
    int FDraining = -1; // stream whose decoder may hold more frames
    bool FEndOfFile = false;
    size_t FFlushNext = 0; // next decoder to flush at the end
};
