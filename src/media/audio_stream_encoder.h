#pragma once

#include "media/stream_encoder.h"

#include <memory>

// The sound stream of an output. Samples are converted to the encoder's format, rate and
// channels (the input's format may change on the way), collected in a FIFO and encoded in
// the frame size the encoder wants; the last frame is padded with silence where the encoder
// needs whole frames. Samples before -ss are dropped to the sample, -t cuts to the sample.
// Set up on the owner thread (Create); Push and Finish run on the task's worker.
class TAudioStreamEncoder : public TStreamEncoder {
public:
    ~TAudioStreamEncoder() override;

    // Owner thread. An encoder for AIn (stream AStream of input AInput) with the codec and the
    // output options (-ar, -ac, -b:a, -t); null with AError when the codec refuses them.
    static std::unique_ptr<TAudioStreamEncoder>
    Create(TOutputMuxer& AMuxer, const AVCodec* ACodec, int AInput, int AStream,
           const TInputStream& AIn, const TParsedOutputOptions& AOptions, QString& AError);

    void Push(const TInputFrame& AFrame) override;

private:
    TAudioStreamEncoder(TOutputMuxer& AMuxer, int AInput, int AStream, int64_t AStartUs);
    void Flush() override;
    bool FormatChanged(const AVFrame* AFrame) const;
    // Sets up the conversion from AFrame's format.
    void Configure(const AVFrame* AFrame);
    void ConvertIntoFifo(const uint8_t** AData, int ACount);
    // Encodes whole frames from the FIFO; at the end also the rest (padded where needed).
    void Drain(bool AAtEnd);
    // ACount samples of silence after the sound in the FIFO.
    void AppendSilence(int ACount);

    int64_t FStartUs; // -ss
    TSwrPtr FSwr;
    bool FDirect = false; // the input's samples need no conversion
    bool FConfigured = false;
    AVSampleFormat FInFormat = AV_SAMPLE_FMT_NONE;
    int FInRate = 0;
    AVChannelLayout FInLayout{};
    TAudioFifoPtr FFifo;
    uint8_t** FConverted = nullptr;
    int FConvertedCapacity = 0;
    int FFrameSize = 0; // 0: any number of samples
    bool FStarted = false;
};
