/*
 * Carries one output stream from the choice of its codec to its last packet, leaving to the kinds
 * only what differs between pictures and sound. The owner thread calls FindEncoder, then Allocate;
 * the kind fills in the codec context and calls Open, which fixes those settings and adds the
 * stream to the muxer. On the worker, each frame goes through Encode, which hands the finished
 * packets straight to the muxer. Encoding and writing errors are recorded in the muxer, which
 * several encoders can look at, and Finish runs the kind's Flush a single time.
 */
#include "media/stream_encoder.h"

#include "media/output_muxer.h"

TStreamEncoder::TStreamEncoder(const TKind& AKind, TOutputMuxer& AMuxer, int AInput, int AStream)
    : FKind(AKind), FMuxer(AMuxer), FInput(AInput), FStream(AStream) {}

TStreamEncoder::~TStreamEncoder() = default;

const AVCodec* TStreamEncoder::FindEncoder(const QString& AName, AVMediaType AType,
                                           const char* AOption, const AVOutputFormat* AFormat,
                                           const QString& AFileName, QString& AError) {
    const AVCodec* codec = nullptr;
    if (!AName.isEmpty()) {
        codec = avcodec_find_encoder_by_name(AName.toUtf8().constData());
        // An encoder of the other kind, such as "aac" asked for as video, is refused like an
        // unknown name.
        if (!codec || codec->type != AType) {
            AError = QStringLiteral("Unknown %1 encoder \"%2\" (%3)")
                         .arg(AType == AVMEDIA_TYPE_AUDIO ? "audio" : "video", AName,
                              QLatin1String(AOption));
            return nullptr;
        }
    } else {
        const AVCodecID id =
            av_guess_codec(AFormat, nullptr, AFileName.toUtf8().constData(), nullptr, AType);
        // The guess may name a codec that this FFmpeg build cannot encode, so the null check below
        // covers that case as well as no guess.
        codec = id != AV_CODEC_ID_NONE ? avcodec_find_encoder(id) : nullptr;
        if (!codec) {
            AError = QStringLiteral("The container %1 has no default %2 encoder; name one with %3")
                         .arg(Utf8(AFormat->name), AType == AVMEDIA_TYPE_AUDIO ? "audio" : "video",
                              QLatin1String(AOption));
            return nullptr;
        }
    }
    return codec;
}

// Reads the codec from FEnc, so it needs a successful Allocate first.
QString TStreamEncoder::Description() const {
    return QStringLiteral("%1 %2").arg(Utf8(FEnc->codec->name), QLatin1String(FKind.Noun));
}

void TStreamEncoder::Allocate(const AVCodec* ACodec) {
    FEnc.reset(avcodec_alloc_context3(ACodec));
    if (!FEnc)
        throw std::bad_alloc();
}

bool TStreamEncoder::Open(const TParsedOutputOptions& AOptions, int64_t ABitRate,
                          const QString& ASettings, QString& AError,
                          const std::vector<TCodecOption>& ACodecOptions) {
    AVCodecContext* enc = FEnc.get();
    const AVCodec* codec = enc->codec;
    const AVOutputFormat* format = FMuxer.Format();
    if (ABitRate > 0)
        enc->bit_rate = ABitRate;
    if (AOptions.HasStrict)
        enc->strict_std_compliance = AOptions.Strict;
    // Such containers keep the codec's headers once for the whole stream; the flag must be set
    // before avcodec_open2.
    if (format->flags & AVFMT_GLOBALHEADER)
        enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    enc->thread_count = 0;
    // Only 0 is a refusal. A negative answer means that the container cannot tell, and opening
    // goes on.
    if (avformat_query_codec(format, codec->id, FMuxer.Compliance()) == 0) {
        AError = QStringLiteral("The container %1 cannot hold %2 %3 (%4)")
                     .arg(Utf8(format->name), Utf8(codec->name), QLatin1String(FKind.Noun),
                          QLatin1String(FKind.CodecOption));
        return false;
    }
    AVDictionary* codecOptions = nullptr;
    for (const TCodecOption& o : ACodecOptions)
        av_dict_set(&codecOptions, o.Name.c_str(), o.Value.c_str(), 0);
    TakeAvLogError();
    // Removes the options it recognises from the dictionary, so an entry left over is one the
    // codec ignored.
    const int err = avcodec_open2(enc, codec, &codecOptions);
    // What the codec left in the dictionary it does not know.
    const AVDictionaryEntry* refused = av_dict_get(codecOptions, "", nullptr, AV_DICT_IGNORE_SUFFIX);
    // The entry points into the dictionary, so its option is looked up before the dictionary is
    // freed.
    QString refusedOption;
    for (const TCodecOption& o : ACodecOptions)
        if (refused && o.Name == refused->key)
            refusedOption = QLatin1String(o.Option);
    av_dict_free(&codecOptions);
    if (err >= 0 && !refusedOption.isEmpty()) {
        AError = QStringLiteral("The %1 encoder %2 does not take the option %3")
                     .arg(QLatin1String(FKind.EncoderNoun), Utf8(codec->name), refusedOption);
        return false;
    }
    if (err < 0) {
        AError = QStringLiteral("Cannot open the %1 encoder %2 (%3) with %4%5%6")
                     .arg(QLatin1String(FKind.EncoderNoun), Utf8(codec->name),
                          QLatin1String(FKind.CodecOption), ASettings,
                          ABitRate > 0 ? QStringLiteral(" %1 %2")
                                             .arg(QLatin1String(FKind.BitRateOption))
                                             .arg(ABitRate)
                                       : QString(),
                          AvReason(err));
        return false;
    }
    // Reached only with an open codec, so a failed Open adds no stream.
    FSt = FMuxer.AddStream(enc);
    // With a time base of 1/25, 2.5 s is 62.5 ticks and becomes 63, halves rounding away from
    // zero.
    if (AOptions.DurationUs >= 0)
        FMaxPts = av_rescale_q_rnd(AOptions.DurationUs, MicrosecondBase, enc->time_base,
                                   AV_ROUND_NEAR_INF);
    return true;
}

bool TStreamEncoder::Encode(const AVFrame* AFrame) {
    int err = avcodec_send_frame(FEnc.get(), AFrame);
    // AVERROR_EOF means the encoder was already flushed, which is no failure here.
    if (err < 0 && err != AVERROR_EOF) {
        FMuxer.SetError(err, true);
        return false;
    }
    AVPacket* pkt = FPacket.get();
    // One frame may yield no packet or several, so the encoder is drained until it wants more
    // input or has ended.
    for (;;) {
        err = avcodec_receive_packet(FEnc.get(), pkt);
        if (err == AVERROR(EAGAIN) || err == AVERROR_EOF)
            return true;
        if (err < 0) {
            FMuxer.SetError(err);
            return false;
        }
        SeePacket(*pkt);
        const bool ok = FMuxer.WritePacket(pkt, FEnc.get(), FSt);
        av_packet_unref(pkt);
        if (!ok)
            return false;
    }
}

bool TStreamEncoder::Finish() {
    if (FFinished && !FFlushed) {
        // Set before the call, so that Flush is not entered again even if it throws.
        FFlushed = true;
        Flush();
    }
    return FFlushed;
}
