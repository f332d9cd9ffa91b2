#pragma once

#include "media/stream_encoder.h"

#include <chrono>
#include <memory>

class ITaskEvents;
class TFrameCanvas;

// The picture stream of an output, at a constant frame rate: each picture is held until the
// next one comes and fills every frame slot up to it. Pictures are scaled and converted to
// the encoder's size and format; the task's events get preview pictures and may paint into
// each input picture (the video input hook) before it is encoded.
// Set up on the owner thread (Create); Begin, Push and Finish run on the task's worker.
class TVideoStreamEncoder : public TStreamEncoder {
public:
    struct THookSettings {
        bool Enabled = false; // the video input hook
        int Bits = 32;        // of the hook's pictures: 24 or 32
    };

    ~TVideoStreamEncoder() override;

    // Owner thread. An encoder for AIn (stream AStream of input AInput) with the codec and the
    // output options (-s, -r, -b:v, -t, -pix_fmt and the codec's own); null with AError when
    // the codec refuses them.
    static std::unique_ptr<TVideoStreamEncoder>
    Create(TOutputMuxer& AMuxer, const AVCodec* ACodec, int AInput, int AStream,
           const TInputStream& AIn, const QString& AInputName, const TParsedOutputOptions& AOptions,
           const THookSettings& AHook, QString& AError);

    // Worker thread, before the first Push.
    void Begin(ITaskEvents& AEvents, int ATaskIndex);
    void Push(const TInputFrame& AFrame) override;

    // Worker thread. Frames encoded so far and the last quantiser (0 when unknown).
    int64_t Frames() const { return FFrames; }
    int Quality() const { return FQuality; }

private:
    using TClock = std::chrono::steady_clock;

    TVideoStreamEncoder(TOutputMuxer& AMuxer, int AInput, int AStream, int64_t AStartUs,
                        int64_t ADurationUs, const THookSettings& AHook);
    void SeePacket(const AVPacket& APacket) override;
    void Flush() override;
    void Preview(const TInputFrame& AFrame);
    // The picture the hook painted, in APainted, when it asks for that; else AFrame's.
    const AVFrame* Hook(const TInputFrame& AFrame, AVFrame& APainted);
    void EmitHeld();
    // Converts APicture (any format and size) into the held frame in the encoder's format.
    void HoldPicture(const AVFrame* APicture);

    int64_t FStartUs;    // -ss
    int64_t FDurationUs; // -t, -1: none
    ITaskEvents* FEvents = nullptr;
    int FTaskIndex = 0;
    SwsContext* FSws = nullptr;
    TAvFramePtr FHeld{av_frame_alloc()};
    bool FHasHeld = false;
    int64_t FHeldEndUs = 0;
    int64_t FFrames = 0;
    int FQuality = 0;
    // Input hook and preview pictures.
    THookSettings FHook;
    bool FHookStopped = false;
    int64_t FHookNumber = 0;
    std::unique_ptr<TFrameCanvas> FHookCanvas;
    SwsContext* FHookSws = nullptr;
    std::unique_ptr<TFrameCanvas> FPreviewCanvas;
    SwsContext* FPreviewSws = nullptr;
    int64_t FPreviewNumber = 0;
    TClock::time_point FLastPreview{};
};
