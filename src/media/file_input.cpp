/*
 * Reads a media file as an input, decoding the selected streams into frames timed in microseconds
 * from the file's start. Open probes the file and describes its streams, SelectStreams opens
 * decoders, Begin sets the start position and the clock, and Read then returns one frame per call.
 * Read works as a small state machine: it empties the decoder named by FDraining before it fetches
 * another packet, and at the end of the file it flushes the open decoders one after another. All
 * streams share one frame object, so a returned frame is valid only until the next Read.
 */
#include "media/file_input.h"

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

namespace {

// Sets a demuxer option only when the chosen input format has it, as the ffmpeg tool does.
void SetIfFormatHas(const AVInputFormat* AFormat, AVDictionary** ADict, const char* AName,
                    const QString& AValue) {
    // Without a format chosen by name there is no option list to ask, so options set through here
    // have no effect on a probed file.
    if (!AFormat || !AFormat->priv_class)
        return;
    // No demuxer exists yet, so the search is given a pointer to the class pointer in place of an
    // object; the fake-object flag allows that.
    const AVClass* cls = AFormat->priv_class;
    if (av_opt_find(&cls, AName, nullptr, 0, AV_OPT_SEARCH_FAKE_OBJ))
        av_dict_set(ADict, AName, AValue.toUtf8().constData(), 0);
}

} // namespace

std::unique_ptr<TFileInput> TFileInput::Open(const QString& AFileName,
                                             const TParsedInputOptions& AOptions, QString& AError) {
    RegisterAvDevices();

    if (!AOptions.InputType.isEmpty()) {
        AError = QStringLiteral("Option -input_type is only for the frameinput device");
        return nullptr;
    }
    if (AOptions.PausePointer != 0) {
        AError = QStringLiteral("Option -pause_pointer is only for audio capture devices");
        return nullptr;
    }
    // Left null, this makes avformat_open_input detect the format from the file.
    const AVInputFormat* format = nullptr;
    if (!AOptions.Format.isEmpty()) {
        format = av_find_input_format(AOptions.Format.toUtf8().constData());
        if (!format) {
            AError = QStringLiteral("Unknown input format \"%1\" (-f)").arg(AOptions.Format);
            return nullptr;
        }
    }
    AVDictionary* dict = nullptr;
    // The two probe options belong to every format context and are set directly. The ones after
    // them exist only in some demuxers and go through SetIfFormatHas.
    if (AOptions.ProbeSize > 0)
        av_dict_set_int(&dict, "probesize", AOptions.ProbeSize, 0);
    // -1 is a value FFmpeg accepts here, so it is passed on; anything lower leaves the default in
    // place.
    if (AOptions.FpsProbeSize >= -1)
        av_dict_set_int(&dict, "fpsprobesize", AOptions.FpsProbeSize, 0);
    if (AOptions.Width > 0)
        SetIfFormatHas(format, &dict, "video_size",
                       QStringLiteral("%1x%2").arg(AOptions.Width).arg(AOptions.Height));
    // Passing a fraction keeps rates such as 30000/1001 exact.
    if (AOptions.FrameRate.num > 0)
        SetIfFormatHas(
            format, &dict, "framerate",
            QStringLiteral("%1/%2").arg(AOptions.FrameRate.num).arg(AOptions.FrameRate.den));
    if (AOptions.PixelFormat != AV_PIX_FMT_NONE)
        SetIfFormatHas(format, &dict, "pixel_format",
                       QString::fromUtf8(av_get_pix_fmt_name(AOptions.PixelFormat)));
    if (AOptions.SampleRate > 0)
        SetIfFormatHas(format, &dict, "sample_rate", QString::number(AOptions.SampleRate));
    if (AOptions.Channels > 0)
        SetIfFormatHas(format, &dict, "channels", QString::number(AOptions.Channels));
    if (AOptions.SampleFormat != AV_SAMPLE_FMT_NONE)
        SetIfFormatHas(format, &dict, "sample_fmt",
                       QString::fromUtf8(av_get_sample_fmt_name(AOptions.SampleFormat)));

    std::unique_ptr<TFileInput> input(new TFileInput);
    input->FName = AFileName;
    input->FRealTime = AOptions.RealTime;
    AVFormatContext* ctx = nullptr;
    TakeAvLogError();
    int err = avformat_open_input(&ctx, AFileName.toUtf8().constData(), format, &dict);
    // avformat_open_input takes out the entries it used and leaves the rest, so the dictionary is
    // freed on success and on failure alike.
    av_dict_free(&dict);
    if (err < 0) {
        AError = QStringLiteral("Cannot open the input \"%1\"%2").arg(AFileName, AvReason(err));
        return nullptr;
    }
    input->FContext.reset(ctx);
    err = avformat_find_stream_info(ctx, nullptr);
    if (err < 0) {
        AError =
            QStringLiteral("Cannot read the streams of \"%1\"%2").arg(AFileName, AvReason(err));
        return nullptr;
    }
    input->FStartTimeUs = ctx->start_time != AV_NOPTS_VALUE ? ctx->start_time : 0;
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        const AVStream* st = ctx->streams[i];
        const AVCodecParameters* par = st->codecpar;
        TInputStream s;
        s.Type = par->codec_type;
        if (s.Type == AVMEDIA_TYPE_VIDEO) {
            s.AttachedPicture = (st->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0;
            s.Width = par->width;
            s.Height = par->height;
            s.PixelFormat = AVPixelFormat(par->format);
            // The rate can come out as 0/1 when it is unknown, so users of it check the numerator
            // first.
            s.FrameRate = av_guess_frame_rate(ctx, const_cast<AVStream*>(st), nullptr);
            s.SampleAspect = par->sample_aspect_ratio;
        } else if (s.Type == AVMEDIA_TYPE_AUDIO) {
            s.SampleRate = par->sample_rate;
            s.Channels = par->ch_layout.nb_channels;
            s.SampleFormat = AVSampleFormat(par->format);
        }
        input->FStreams.push_back(s);
    }
    // One slot per stream, so that a stream index addresses it directly. A null decoder marks a
    // stream that is not selected, and Read skips its packets.
    input->FDecoders.resize(ctx->nb_streams);
    input->FNextUs.assign(ctx->nb_streams, 0);
    input->FPacket.reset(av_packet_alloc());
    input->FFrame.reset(av_frame_alloc());
    return input;
}

TFileInput::~TFileInput() = default;

// -1 stands for a length the container does not tell.
int64_t TFileInput::DurationUs() const {
    return FContext->duration != AV_NOPTS_VALUE ? FContext->duration : -1;
}

// The indices must be valid stream numbers of this file. A stream that is already open is left
// alone, so duplicates and repeated calls do no harm; after a failure the decoders opened so far
// stay open.
bool TFileInput::SelectStreams(const std::vector<int>& AStreams, QString& AError) {
    for (int index : AStreams) {
        if (FDecoders[index])
            continue;
        const AVStream* st = FContext->streams[index];
        const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
        if (!codec) {
            AError = QStringLiteral("No decoder for stream %1 (%2) of \"%3\"")
                         .arg(index)
                         .arg(QString::fromUtf8(avcodec_get_name(st->codecpar->codec_id)), FName);
            return false;
        }
        TAvCodecContextPtr dec(avcodec_alloc_context3(codec));
        avcodec_parameters_to_context(dec.get(), st->codecpar);
        // The decoder needs the unit of the packet timestamps to adjust them, for example when it
        // trims the padding at the start of an audio stream.
        dec->pkt_timebase = st->time_base;
        dec->thread_count = 0; // as many as the machine has, like the ffmpeg tool
        TakeAvLogError();
        const int err = avcodec_open2(dec.get(), codec, nullptr);
        if (err < 0) {
            AError = QStringLiteral("Cannot open the decoder %1 for \"%2\"%3")
                         .arg(QString::fromUtf8(codec->name), FName, AvReason(err));
            return false;
        }
        FDecoders[index] = std::move(dec);
    }
    return true;
}

void TFileInput::Begin(TTaskControl& AControl, int64_t ASkipToUs) {
    FControl = &AControl;
    if (ASkipToUs > 0) {
        // Seek to a point at or before the start; the task drops the frames before it.
        const int64_t target = ASkipToUs + FStartTimeUs;
        // The target is also the upper limit, so the seek cannot land after it. If it fails,
        // reading goes on from the current place and the decoders keep their state.
        if (avformat_seek_file(FContext.get(), -1, INT64_MIN, target, target, 0) >= 0) {
            for (auto& dec : FDecoders)
                if (dec)
                    avcodec_flush_buffers(dec.get());
        }
    }
    FClockStartUs = AControl.RecordingTimeUs();
    // INT64_MIN means that no packet has been paced yet; Read replaces it with the time of the
    // first one.
    FPaceOffsetUs = INT64_MIN;
}

// With a time base of 1/90000 and a start of 1400000, timestamp 216000 is 2400000 and becomes
// 1000000. Timestamps before the file's start come out negative.
int64_t TFileInput::ToInputUs(int64_t ATimestamp, AVRational ATimeBase) const {
    return av_rescale_q(ATimestamp, ATimeBase, MicrosecondBase) - FStartTimeUs;
}

TReadResult TFileInput::TakeFrame(int AStream, TInputFrame& AFrame) {
    AVFrame* f = FFrame.get();
    const AVStream* st = FContext->streams[AStream];
    // A frame without a timestamp is placed where the previous frame of its stream ended.
    int64_t timeUs = FNextUs[AStream];
    if (f->best_effort_timestamp != AV_NOPTS_VALUE)
        timeUs = ToInputUs(f->best_effort_timestamp, st->time_base);
    // Audio length follows from the sample count: 1024 samples at 48000 Hz last 21333. Video uses
    // the length stored with the packet, or else one period of the frame rate, 40000 at 25 fps. If
    // none is known it stays 0, and a following frame without a timestamp gets the same time.
    int64_t durationUs = 0;
    if (st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
        if (f->sample_rate > 0)
            durationUs = av_rescale(f->nb_samples, 1000000, f->sample_rate);
    } else if (f->pkt_duration > 0) {
        durationUs = av_rescale_q(f->pkt_duration, st->time_base, MicrosecondBase);
    } else if (FStreams[AStream].FrameRate.num > 0) {
        durationUs = av_rescale_q(1, av_inv_q(FStreams[AStream].FrameRate), MicrosecondBase);
    }
    FNextUs[AStream] = timeUs + durationUs;
    AFrame.Stream = AStream;
    AFrame.Frame = f;
    AFrame.TimeUs = timeUs;
    AFrame.DurationUs = durationUs;
    return TReadResult::Frame;
}

TReadResult TFileInput::Read(TInputFrame& AFrame, QString& AError) {
    AVFormatContext* ctx = FContext.get();
    for (;;) {
        // One packet may yield several frames or none, so the same decoder is asked again on each
        // call until it has no more.
        if (FDraining >= 0) {
            av_frame_unref(FFrame.get());
            const int err = avcodec_receive_frame(FDecoders[FDraining].get(), FFrame.get());
            if (err >= 0)
                return TakeFrame(FDraining, AFrame);
            // EAGAIN: the decoder wants the next packet; EOF: flushed; anything else is a
            // damaged packet, which the decoder has dropped.
            FDraining = -1;
        }
        // Decoders hold back frames, and a null packet releases them. FFlushNext moves past each
        // decoder as it is flushed, so none is flushed twice. The last frames therefore come
        // stream by stream, not in time order across streams.
        if (FEndOfFile) {
            while (FFlushNext < FDecoders.size() && !FDecoders[FFlushNext])
                ++FFlushNext;
            if (FFlushNext >= FDecoders.size())
                return TReadResult::End;
            avcodec_send_packet(FDecoders[FFlushNext].get(), nullptr);
            FDraining = int(FFlushNext++);
            continue;
        }
        // A stop is noticed only between packets: frames already decoded are delivered first, and
        // the flush at the end of the file is not interrupted here.
        if (FControl && FControl->StopRequested())
            return TReadResult::Stopped;
        AVPacket* pkt = FPacket.get();
        av_packet_unref(pkt);
        const int err = av_read_frame(ctx, pkt);
        if (err == AVERROR(EAGAIN))
            continue;
        if (err == AVERROR_EOF) {
            FEndOfFile = true;
            continue;
        }
        if (err < 0) {
            AError = QStringLiteral("Reading \"%1\" failed%2").arg(FName, AvReason(err));
            return TReadResult::Error;
        }
        const int s = pkt->stream_index;
        // This also skips streams that the demuxer finds only while reading, which have no slot in
        // FDecoders.
        if (s < 0 || s >= int(FDecoders.size()) || !FDecoders[s])
            continue;
        if (FRealTime && FControl) {
            // Decoding times rise in reading order, while presentation times jump back and forth
            // where frames are reordered.
            const int64_t ts = pkt->dts != AV_NOPTS_VALUE ? pkt->dts : pkt->pts;
            if (ts != AV_NOPTS_VALUE) {
                const int64_t us = ToInputUs(ts, ctx->streams[s]->time_base);
                // The first packet, of whichever selected stream, sets the offset for all of them,
                // so reading starts at once even after a seek. With a clock start of 2000000 and a
                // first packet at 5000000, a packet at 5040000 waits for 2040000.
                if (FPaceOffsetUs == INT64_MIN)
                    FPaceOffsetUs = us;
                if (!FControl->WaitForRecordingTime(FClockStartUs + us - FPaceOffsetUs))
                    return TReadResult::Stopped;
            }
        }
        // The decoder was emptied before this packet was read, so a refusal is not for lack of
        // room; the packet is dropped and reading goes on.
        if (avcodec_send_packet(FDecoders[s].get(), pkt) >= 0)
            FDraining = s;
    }
}
