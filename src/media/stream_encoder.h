#pragma once

#include "media/av_support.h"
#include "media/media_input.h"
#include "media/option_parser.h"

#include <QString>

class TOutputMuxer;

// One stream of an output: the encoder that takes one stream of one input and the stream it
// writes in the muxer. TVideoStreamEncoder and TAudioStreamEncoder add what their kind needs;
// what they share (choosing and opening the codec, sending frames and writing what comes
// back, ending) lives here.
// Set up on the owner thread; Push and Finish run on the task's worker.
class TStreamEncoder {
public:
    // What the kinds word differently in messages.
    struct TKind {
        AVMediaType Type;
        const char* Noun;          // "video", "sound"
        const char* EncoderNoun;   // "video", "audio"
        const char* CodecOption;   // "-c:v"
        const char* BitRateOption; // "-b:v"
    };

    virtual ~TStreamEncoder();
    TStreamEncoder(const TStreamEncoder&) = delete;
    TStreamEncoder& operator=(const TStreamEncoder&) = delete;

    // Owner thread. The encoder named by AName (of the right kind), or the container's default
    // for the kind when AName is empty; null with AError. AOption names the option in messages.
    static const AVCodec* FindEncoder(const QString& AName, AVMediaType AType, const char* AOption,
                                      const AVOutputFormat* AFormat, const QString& AFileName,
                                      QString& AError);

    // The input and the stream of it that this encoder takes.
    int Input() const { return FInput; }
    int Stream() const { return FStream; }
    bool Takes(int AInput, int AStream) const { return FInput == AInput && FStream == AStream; }
    // "mpeg4 video", "aac sound": for messages.
    QString Description() const;

    // Worker thread. A picture or block of samples of the input stream.
    virtual void Push(const TInputFrame& AFrame) = 0;
    // Worker thread. Takes nothing more; Finish then flushes it.
    bool Finished() const { return FFinished; }
    void SetFinished() { FFinished = true; }
    // Worker thread. Once finished: encodes what is held and flushes the encoder, once. True
    // when it is flushed.
    bool Finish();
    bool Flushed() const { return FFlushed; }

protected:
    TStreamEncoder(const TKind& AKind, TOutputMuxer& AMuxer, int AInput, int AStream);

    // Owner thread. Allocates the codec context for ACodec; the kind then sets its fields.
    void Allocate(const AVCodec* ACodec);
    // Owner thread. Sets what every kind sets (bit rate, compliance, global header, threads),
    // checks that the container takes the codec, opens it with ACodecOptions and adds the
    // stream. ASettings describes the settings for the message when the codec refuses them.
    bool Open(const TParsedOutputOptions& AOptions, int64_t ABitRate, const QString& ASettings,
              QString& AError, const std::vector<TCodecOption>& ACodecOptions = {});

    // Worker thread. Sends a frame (null: flush) and writes what the encoder gives back.
    bool Encode(const AVFrame* AFrame);
    // Every packet before it is written.
    virtual void SeePacket(const AVPacket&) {}
    // Encodes what is held and flushes the encoder.
    virtual void Flush() = 0;

    const TKind& FKind;
    TOutputMuxer& FMuxer;
    int FInput;
    int FStream;
    TAvCodecContextPtr FEnc;
    AVStream* FSt = nullptr;
    TAvPacketPtr FPacket{av_packet_alloc()};
    int64_t FNextPts = 0;
    int64_t FMaxPts = -1;   // -t in the encoder's time base; -1: none
    bool FFinished = false; // takes no more input
    bool FFlushed = false;  // its encoder has given its last packets
};

// The FFmpeg text, "" for null.
inline QString Utf8(const char* AText) {
    return QString::fromUtf8(AText ? AText : "");
}
