#include "media/encode_task.h"

#include "media/frame_canvas.h"

#include <QStringList>
#include <algorithm>
#include <chrono>
#include <stdexcept>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/intreadwrite.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

namespace {

using TClock = std::chrono::steady_clock;
constexpr auto ProgressInterval = std::chrono::milliseconds(500);
constexpr auto PreviewInterval = std::chrono::milliseconds(100);
// Samples per encoded frame for encoders that take any number.
constexpr int VariableFrameSamples = 4096;

QString Utf8(const char* AText) {
    return QString::fromUtf8(AText ? AText : "");
}

// The encoder's sample format closest to the input's: the same, or the same samples packed
// or planar (what the ffmpeg tool picks), else one at least as wide, else its first.
AVSampleFormat ChooseSampleFormat(const AVCodec* ACodec, AVSampleFormat AIn) {
    const AVSampleFormat* list = ACodec->sample_fmts;
    if (!list)
        return AIn != AV_SAMPLE_FMT_NONE ? AIn : AV_SAMPLE_FMT_FLTP;
    auto has = [list](AVSampleFormat f) {
        for (const AVSampleFormat* p = list; *p != AV_SAMPLE_FMT_NONE; ++p)
            if (*p == f)
                return true;
        return false;
    };
    if (AIn != AV_SAMPLE_FMT_NONE) {
        for (AVSampleFormat f : {AIn, av_get_planar_sample_fmt(AIn), av_get_packed_sample_fmt(AIn)})
            if (has(f))
                return f;
        for (const AVSampleFormat* p = list; *p != AV_SAMPLE_FMT_NONE; ++p)
            if (av_get_bytes_per_sample(*p) >= av_get_bytes_per_sample(AIn))
                return *p;
    }
    return list[0];
}

bool HasRate(const int* AList, int ARate) {
    for (const int* p = AList; *p; ++p)
        if (*p == ARate)
            return true;
    return false;
}

int NearestRate(const int* AList, int ARate) {
    int best = AList[0];
    for (const int* p = AList; *p; ++p)
        if (std::abs(*p - ARate) < std::abs(best - ARate))
            best = *p;
    return best;
}

// Containers that carry pictures only as cover art (MP3): no video unless -c:v asks for it.
bool TakesVideo(const AVOutputFormat* AFormat) {
    return AFormat->video_codec != AV_CODEC_ID_NONE && AFormat->video_codec != AV_CODEC_ID_PNG &&
           AFormat->video_codec != AV_CODEC_ID_MJPEG;
}

const AVCodec* FindEncoder(const QString& AName, AVMediaType AType, const char* AOption,
                           const AVOutputFormat* AFormat, const QString& AFileName,
                           QString& AError) {
    const AVCodec* codec = nullptr;
    if (!AName.isEmpty()) {
        codec = avcodec_find_encoder_by_name(AName.toUtf8().constData());
        if (!codec || codec->type != AType) {
            AError = QStringLiteral("Unknown %1 encoder \"%2\" (%3)")
                         .arg(AType == AVMEDIA_TYPE_AUDIO ? "audio" : "video", AName,
                              QLatin1String(AOption));
            return nullptr;
        }
    } else {
        const AVCodecID id =
            av_guess_codec(AFormat, nullptr, AFileName.toUtf8().constData(), nullptr, AType);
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

} // namespace

// ---------------------------------------------------------------------------------------------

struct TEncodeTask::TVideoOut {
    int Input = -1;
    int Stream = -1;
    TAvCodecContextPtr Enc;
    AVStream* St = nullptr;
    SwsContext* Sws = nullptr;
    TAvFramePtr Held{av_frame_alloc()};
    bool HasHeld = false;
    int64_t HeldEndUs = 0;
    int64_t NextPts = 0;
    int64_t MaxPts = -1;
    bool Finished = false; // takes no more pictures
    bool Flushed = false;  // its encoder has given its last packets
    int64_t Frames = 0;
    int Quality = 0;
    // Input hook and preview pictures.
    bool Hook = false;
    int HookBits = 32;
    bool HookStopped = false;
    int64_t HookNumber = 0;
    std::unique_ptr<TFrameCanvas> HookCanvas;
    SwsContext* HookSws = nullptr;
    SwsContext* UpdateSws = nullptr;
    std::unique_ptr<TFrameCanvas> PreviewCanvas;
    SwsContext* PreviewSws = nullptr;
    int64_t PreviewNumber = 0;
    TClock::time_point LastPreview{};

    ~TVideoOut() {
        sws_freeContext(Sws);
        sws_freeContext(HookSws);
        sws_freeContext(UpdateSws);
        sws_freeContext(PreviewSws);
    }
};

struct TEncodeTask::TAudioOut {
    int Input = -1;
    int Stream = -1;
    TAvCodecContextPtr Enc;
    AVStream* St = nullptr;
    TSwrPtr Swr;
    bool Direct = false; // the input's samples need no conversion
    bool Configured = false;
    AVSampleFormat InFormat = AV_SAMPLE_FMT_NONE;
    int InRate = 0;
    AVChannelLayout InLayout{};
    TAudioFifoPtr Fifo;
    uint8_t** Converted = nullptr;
    int ConvertedCapacity = 0;
    int FrameSize = 0;
    bool Started = false;
    int64_t NextPts = 0;
    int64_t MaxPts = -1;
    bool Finished = false; // takes no more samples
    bool Flushed = false;  // its encoder has given its last packets

    ~TAudioOut() {
        av_channel_layout_uninit(&InLayout);
        if (Converted) {
            av_freep(&Converted[0]);
            av_freep(&Converted);
        }
    }
};

struct TEncodeTask::TOutput {
    QString FileName;
    TParsedOutputOptions Options;
    AVFormatContext* Context = nullptr;
    std::unique_ptr<TOutputFileWriter> Writer;
    std::unique_ptr<TVideoOut> Video;
    std::unique_ptr<TAudioOut> Audio;
    int64_t TotalDurationUs = 0;

    // Run state.
    TTaskControl* Control = nullptr;
    ITaskEvents* Events = nullptr;
    int TaskIndex = 0;
    TAvPacketPtr Packet{av_packet_alloc()};
    int64_t WrittenUs = 0;
    bool Direct = false; // one stream left: packets go straight to the muxer
    int WriteErrorCode = 0;
    bool DiskFull = false;
    TClock::time_point Started{};
    TClock::time_point LastProgress{};

    ~TOutput() {
        if (Context) {
            Context->pb = nullptr; // owned by the writer
            avformat_free_context(Context);
        }
    }

    bool Failed() const { return WriteErrorCode != 0 || DiskFull; }

    bool WritePacket(AVPacket* APacket, AVCodecContext* AEnc, AVStream* ASt) {
        if (Failed())
            return false;
        APacket->stream_index = ASt->index;
        if (APacket->duration <= 0 && AEnc->codec_type == AVMEDIA_TYPE_VIDEO)
            APacket->duration = 1;
        if (APacket->pts != AV_NOPTS_VALUE)
            WrittenUs = std::max(WrittenUs, av_rescale_q(APacket->pts + APacket->duration,
                                                         AEnc->time_base, MicrosecondBase));
        av_packet_rescale_ts(APacket, AEnc->time_base, ASt->time_base);
        const int err = Direct ? av_write_frame(Context, APacket)
                               : av_interleaved_write_frame(Context, APacket);
        if (err < 0) {
            WriteErrorCode = err;
            return false;
        }
        if (Writer->SpaceLow())
            DiskFull = true;
        return true;
    }

    // Sends a frame (null: flush) and writes what the encoder gives back.
    bool Encode(AVCodecContext* AEnc, AVStream* ASt, const AVFrame* AFrame, int* AQuality) {
        int err = avcodec_send_frame(AEnc, AFrame);
        if (err < 0 && err != AVERROR_EOF) {
            if (!WriteErrorCode)
                WriteErrorCode = err;
            return false;
        }
        AVPacket* pkt = Packet.get();
        for (;;) {
            err = avcodec_receive_packet(AEnc, pkt);
            if (err == AVERROR(EAGAIN) || err == AVERROR_EOF)
                return true;
            if (err < 0) {
                WriteErrorCode = err;
                return false;
            }
            if (AQuality) {
                size_t size = 0;
                const uint8_t* sd = av_packet_get_side_data(pkt, AV_PKT_DATA_QUALITY_STATS, &size);
                if (sd && size >= 4)
                    *AQuality = int(AV_RL32(sd)) / FF_QP2LAMBDA;
            }
            const bool ok = WritePacket(pkt, AEnc, ASt);
            av_packet_unref(pkt);
            if (!ok)
                return false;
        }
    }

    // ---- video

    void EmitHeld(TVideoOut& AV) {
        AV.Held->pts = AV.NextPts++;
        AV.Held->pict_type = AV_PICTURE_TYPE_NONE;
        ++AV.Frames;
        Encode(AV.Enc.get(), AV.St, AV.Held.get(), &AV.Quality);
    }

    // Converts APicture (any format and size) into the held frame in the encoder's format.
    void HoldPicture(TVideoOut& AV, const AVFrame* APicture) {
        AVCodecContext* enc = AV.Enc.get();
        AVFrame* held = AV.Held.get();
        av_frame_unref(held);
        if (APicture->format == enc->pix_fmt && APicture->width == enc->width &&
            APicture->height == enc->height && APicture->buf[0]) {
            av_frame_ref(held, APicture);
        } else {
            held->format = enc->pix_fmt;
            held->width = enc->width;
            held->height = enc->height;
            if (av_frame_get_buffer(held, 0) < 0)
                throw std::bad_alloc();
            AV.Sws = sws_getCachedContext(AV.Sws, APicture->width, APicture->height,
                                          AVPixelFormat(APicture->format), enc->width, enc->height,
                                          enc->pix_fmt, SWS_BICUBIC, nullptr, nullptr, nullptr);
            if (!AV.Sws)
                throw std::runtime_error("Cannot convert the pictures for the video encoder");
            sws_scale(AV.Sws, APicture->data, APicture->linesize, 0, APicture->height, held->data,
                      held->linesize);
        }
        AV.HasHeld = true;
    }

    // Paints APicture into ACanvas (its own size, 24 or 32 bits).
    static void ToCanvas(SwsContext*& ASws, const AVFrame* APicture,
                         std::unique_ptr<TFrameCanvas>& ACanvas, int ABits) {
        if (!ACanvas || ACanvas->Width() != APicture->width ||
            ACanvas->Height() != APicture->height)
            ACanvas = std::make_unique<TFrameCanvas>(APicture->width, APicture->height, ABits);
        const AVPixelFormat target = ABits == 32 ? AV_PIX_FMT_BGRA : AV_PIX_FMT_BGR24;
        ASws = sws_getCachedContext(
            ASws, APicture->width, APicture->height, AVPixelFormat(APicture->format),
            APicture->width, APicture->height, target, SWS_BICUBIC, nullptr, nullptr, nullptr);
        if (!ASws)
            throw std::runtime_error("Cannot convert the pictures for the hook");
        uint8_t* data[4] = {ACanvas->Data(), nullptr, nullptr, nullptr};
        int lines[4] = {ACanvas->BytesPerLine(), 0, 0, 0};
        sws_scale(ASws, APicture->data, APicture->linesize, 0, APicture->height, data, lines);
    }

    void PushVideo(TVideoOut& AV, const TInputFrame& AFrame) {
        const int64_t t = AFrame.TimeUs - Options.StartUs;
        if (t < 0)
            return;
        if (Options.DurationUs >= 0 && t >= Options.DurationUs) {
            AV.Finished = true;
            return;
        }
        const AVFrame* picture = AFrame.Frame;
        AVCodecContext* enc = AV.Enc.get();

        if (Events->PreviewWanted() && TClock::now() - AV.LastPreview >= PreviewInterval) {
            AV.LastPreview = TClock::now();
            ToCanvas(AV.PreviewSws, picture, AV.PreviewCanvas, 32);
            TPreviewInfo info;
            info.TaskIndex = TaskIndex;
            info.Bitmap = AV.PreviewCanvas.get();
            info.FrameNumber = ++AV.PreviewNumber;
            info.PTS = AFrame.TimeUs;
            Events->TaskPreview(info);
        }

        AVFrame wrapped{}; // the hook's painted canvas as a frame, when it asks for that
        if (AV.Hook && !AV.HookStopped && Events->VideoInputHookWanted()) {
            ToCanvas(AV.HookSws, picture, AV.HookCanvas, AV.HookBits);
            THookInfo info;
            info.TaskIndex = TaskIndex;
            info.Bitmap = AV.HookCanvas.get();
            info.FrameNumber = ++AV.HookNumber;
            info.PTS = AFrame.TimeUs;
            {
                std::lock_guard lock(AV.HookCanvas->Mutex());
                Events->TaskVideoInputHook(info);
            }
            AV.HookStopped = info.StopHook;
            if (info.Update) {
                wrapped.format = AV.HookBits == 32 ? AV_PIX_FMT_BGRA : AV_PIX_FMT_BGR24;
                wrapped.width = AV.HookCanvas->Width();
                wrapped.height = AV.HookCanvas->Height();
                wrapped.data[0] = AV.HookCanvas->Data();
                wrapped.linesize[0] = AV.HookCanvas->BytesPerLine();
                picture = &wrapped;
            }
        }

        const int64_t slot = av_rescale_q_rnd(t, MicrosecondBase, enc->time_base,
                                              AVRounding(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
        if (AV.MaxPts >= 0 && slot >= AV.MaxPts) {
            AV.Finished = true;
            return;
        }
        // Constant frame rate: the held picture fills every slot before this one's; a picture
        // whose slot is already taken replaces the held one.
        if (AV.HasHeld) {
            while (AV.NextPts < slot && !Failed())
                EmitHeld(AV);
        } else if (slot > AV.NextPts) {
            AV.NextPts = slot;
        }
        HoldPicture(AV, picture);
        AV.HeldEndUs = t + AFrame.DurationUs;
    }

    void FlushVideo(TVideoOut& AV) {
        if (AV.HasHeld) {
            int64_t endSlot =
                av_rescale_q_rnd(AV.HeldEndUs, MicrosecondBase, AV.Enc->time_base,
                                 AVRounding(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
            endSlot = std::max(endSlot, AV.NextPts + 1);
            if (AV.MaxPts >= 0)
                endSlot = std::min(endSlot, AV.MaxPts);
            while (AV.NextPts < endSlot && !Failed())
                EmitHeld(AV);
            AV.HasHeld = false;
        }
        if (!Failed())
            Encode(AV.Enc.get(), AV.St, nullptr, &AV.Quality);
    }

    // ---- audio

    void ConfigureAudio(TAudioOut& AA, const AVFrame* AFrame) {
        AVCodecContext* enc = AA.Enc.get();
        AVChannelLayout layout{};
        if (AFrame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
            av_channel_layout_default(&layout, AFrame->ch_layout.nb_channels);
        else
            av_channel_layout_copy(&layout, &AFrame->ch_layout);
        av_channel_layout_uninit(&AA.InLayout);
        AA.InLayout = layout;
        AA.InFormat = AVSampleFormat(AFrame->format);
        AA.InRate = AFrame->sample_rate;
        AA.Direct = AA.InFormat == enc->sample_fmt && AA.InRate == enc->sample_rate &&
                    av_channel_layout_compare(&AA.InLayout, &enc->ch_layout) == 0;
        AA.Swr.reset();
        if (!AA.Direct) {
            SwrContext* swr = nullptr;
            if (swr_alloc_set_opts2(&swr, &enc->ch_layout, enc->sample_fmt, enc->sample_rate,
                                    &AA.InLayout, AA.InFormat, AA.InRate, 0, nullptr) < 0 ||
                swr_init(swr) < 0) {
                swr_free(&swr);
                throw std::runtime_error("Cannot convert the sound for the audio encoder");
            }
            AA.Swr.reset(swr);
        }
        AA.Configured = true;
    }

    bool AudioFormatChanged(const TAudioOut& AA, const AVFrame* AFrame) const {
        return !AA.Configured || AFrame->format != AA.InFormat ||
               AFrame->sample_rate != AA.InRate ||
               AFrame->ch_layout.nb_channels != AA.InLayout.nb_channels;
    }

    void ConvertIntoFifo(TAudioOut& AA, const uint8_t** AData, int ACount) {
        AVCodecContext* enc = AA.Enc.get();
        if (AA.Direct) {
            av_audio_fifo_write(AA.Fifo.get(),
                                reinterpret_cast<void**>(const_cast<uint8_t**>(AData)), ACount);
            return;
        }
        const int room = swr_get_out_samples(AA.Swr.get(), ACount);
        if (room <= 0)
            return;
        if (room > AA.ConvertedCapacity) {
            if (AA.Converted) {
                av_freep(&AA.Converted[0]);
                av_freep(&AA.Converted);
            }
            if (av_samples_alloc_array_and_samples(&AA.Converted, nullptr,
                                                   enc->ch_layout.nb_channels, room,
                                                   enc->sample_fmt, 0) < 0)
                throw std::bad_alloc();
            AA.ConvertedCapacity = room;
        }
        const int n = swr_convert(AA.Swr.get(), AA.Converted, room, AData, ACount);
        if (n > 0)
            av_audio_fifo_write(AA.Fifo.get(), reinterpret_cast<void**>(AA.Converted), n);
    }

    // Encodes whole frames from the FIFO; at the end also the rest (padded where needed).
    void DrainAudio(TAudioOut& AA, bool AAtEnd) {
        AVCodecContext* enc = AA.Enc.get();
        const bool anySize = AA.FrameSize <= 0;
        const bool smallLast = enc->codec->capabilities &
                               (AV_CODEC_CAP_SMALL_LAST_FRAME | AV_CODEC_CAP_VARIABLE_FRAME_SIZE);
        const int want = anySize ? VariableFrameSamples : AA.FrameSize;
        while (!Failed()) {
            const int available = av_audio_fifo_size(AA.Fifo.get());
            if (available <= 0 || (available < want && !AAtEnd))
                return;
            int count = std::min(available, want);
            if (AA.MaxPts >= 0) {
                if (AA.NextPts >= AA.MaxPts) {
                    AA.Finished = true;
                    return;
                }
                count = int(std::min<int64_t>(count, AA.MaxPts - AA.NextPts));
            }
            TAvFramePtr frame(av_frame_alloc());
            frame->format = enc->sample_fmt;
            av_channel_layout_copy(&frame->ch_layout, &enc->ch_layout);
            frame->sample_rate = enc->sample_rate;
            frame->nb_samples = (count < want && !smallLast && !anySize) ? want : count;
            if (av_frame_get_buffer(frame.get(), 0) < 0)
                throw std::bad_alloc();
            if (frame->nb_samples > count)
                av_samples_set_silence(frame->extended_data, 0, frame->nb_samples,
                                       enc->ch_layout.nb_channels, enc->sample_fmt);
            av_audio_fifo_read(AA.Fifo.get(), reinterpret_cast<void**>(frame->extended_data),
                               count);
            frame->pts = AA.NextPts;
            AA.NextPts += count;
            Encode(enc, AA.St, frame.get(), nullptr);
            if (AA.MaxPts >= 0 && AA.NextPts >= AA.MaxPts) {
                AA.Finished = true;
                av_audio_fifo_reset(AA.Fifo.get());
                return;
            }
        }
    }

    void PushAudio(TAudioOut& AA, const TInputFrame& AFrame) {
        const AVFrame* f = AFrame.Frame;
        if (f->nb_samples <= 0 || f->sample_rate <= 0)
            return;
        const int64_t t = AFrame.TimeUs - Options.StartUs;
        int skip = 0;
        if (t < 0) {
            // Drop the samples before the start, to the sample.
            const int64_t s = av_rescale(-t, f->sample_rate, 1000000);
            if (s >= f->nb_samples)
                return;
            skip = int(s);
        }
        if (AudioFormatChanged(AA, f))
            ConfigureAudio(AA, f);
        if (!AA.Started) {
            AA.Started = true;
            if (t > 0)
                AA.NextPts = av_rescale(t, AA.Enc->sample_rate, 1000000);
        }
        const uint8_t* data[AV_NUM_DATA_POINTERS] = {};
        const bool planar = av_sample_fmt_is_planar(AVSampleFormat(f->format));
        const int planes = planar ? f->ch_layout.nb_channels : 1;
        const int offset = skip * av_get_bytes_per_sample(AVSampleFormat(f->format)) *
                           (planar ? 1 : f->ch_layout.nb_channels);
        if (planes > AV_NUM_DATA_POINTERS)
            throw std::runtime_error("Too many audio channels");
        for (int i = 0; i < planes; ++i)
            data[i] = f->extended_data[i] + offset;
        ConvertIntoFifo(AA, data, f->nb_samples - skip);
        DrainAudio(AA, false);
    }

    void FlushAudio(TAudioOut& AA) {
        if (AA.Swr)
            ConvertIntoFifo(AA, nullptr, 0);
        DrainAudio(AA, true);
        if (!Failed())
            Encode(AA.Enc.get(), AA.St, nullptr, nullptr);
    }

    // Flushes the encoders of streams that take nothing more. Once only one stream is left,
    // the muxer's queue is emptied and the rest goes straight to it: the interleaver would
    // otherwise hold everything back waiting for the ended stream.
    void EndFinishedStreams() {
        if (Video && Video->Finished && !Video->Flushed) {
            Video->Flushed = true;
            FlushVideo(*Video);
        }
        if (Audio && Audio->Finished && !Audio->Flushed) {
            Audio->Flushed = true;
            FlushAudio(*Audio);
        }
        const int open = (Video && !Video->Flushed) + (Audio && !Audio->Flushed);
        if (Video && Audio && open <= 1 && !Direct && !Failed()) {
            const int err = av_interleaved_write_frame(Context, nullptr);
            if (err < 0)
                WriteErrorCode = err;
            Direct = true;
        }
    }

    // ---- progress

    void ReportProgress() {
        LastProgress = TClock::now();
        TProgressInfo info;
        info.TaskIndex = TaskIndex;
        info.CurrentSize = Writer->Size();
        info.CurrentDuration = WrittenUs;
        info.TotalDuration = TotalDurationUs;
        if (Video) {
            info.FrameNumber = int32_t(Video->Frames);
            info.Quality = Video->Quality;
            const double seconds = std::chrono::duration<double>(LastProgress - Started).count();
            if (seconds > 0)
                info.FPS = int32_t(Video->Frames / seconds + 0.5);
        }
        if (WrittenUs > 0)
            info.BitRate = int32_t(info.CurrentSize * 8 * 1000 / WrittenUs);
        Events->TaskProgress(info);
    }
};

// ---------------------------------------------------------------------------------------------

TEncodeTask::TEncodeTask(int AIndex) : FIndex(AIndex) {}

TEncodeTask::~TEncodeTask() = default;

bool TEncodeTask::AddInput(std::unique_ptr<TMediaInput> AInput, QString& AError) {
    if (FOutput) {
        AError = QStringLiteral("Inputs must be added before the output is set");
        return false;
    }
    FInputs.push_back(std::move(AInput));
    return true;
}

bool TEncodeTask::SetOutput(const QString& AFileName, const TOutputOptions& AOptions,
                            const TOutputFileWriter::TTestDisk& ATestDisk, QString& AError) {
    if (FOutput) {
        AError = QStringLiteral("The task already has an output");
        return false;
    }
    if (!AOptions.Presets.trimmed().isEmpty()) {
        AError = QStringLiteral("Presets are not supported");
        return false;
    }
    if (AOptions.AudioInputHook || AOptions.AudioOutputHook || AOptions.VideoOutputHook ||
        AOptions.FrameInputHook || AOptions.FrameOutputHook || AOptions.Join) {
        AError = QStringLiteral("Only the video input hook is supported");
        return false;
    }
    if (AOptions.VideoInputHook && AOptions.VideoHookBitsPixel != 24 &&
        AOptions.VideoHookBitsPixel != 32) {
        AError = QStringLiteral("VideoHookBitsPixel must be 24 or 32");
        return false;
    }
    auto out = std::make_unique<TOutput>();
    out->FileName = AFileName;
    out->TaskIndex = FIndex;
    if (!TOptionParser::ParseOutput(AOptions.Options, out->Options, AError))
        return false;
    const TParsedOutputOptions& o = out->Options;
    const QByteArray fileName = AFileName.toUtf8();

    // Container.
    const AVOutputFormat* format = nullptr;
    if (!o.Format.isEmpty()) {
        format = av_guess_format(o.Format.toUtf8().constData(), nullptr, nullptr);
        if (!format) {
            AError = QStringLiteral("Unknown output format \"%1\" (-f)").arg(o.Format);
            return false;
        }
    } else {
        format = av_guess_format(nullptr, fileName.constData(), nullptr);
        if (!format) {
            AError = QStringLiteral("Cannot tell the container of \"%1\" from its extension; "
                                    "name it with -f")
                         .arg(AFileName);
            return false;
        }
    }

    // Encoders named by the options must exist whether or not a stream uses them.
    const AVCodec* audioCodec = nullptr;
    const AVCodec* videoCodec = nullptr;
    if (!o.AudioCodec.isEmpty() && !(audioCodec = FindEncoder(o.AudioCodec, AVMEDIA_TYPE_AUDIO,
                                                              "-c:a", format, AFileName, AError)))
        return false;
    if (!o.VideoCodec.isEmpty() && !(videoCodec = FindEncoder(o.VideoCodec, AVMEDIA_TYPE_VIDEO,
                                                              "-c:v", format, AFileName, AError)))
        return false;

    // Streams: the largest picture of the first input with video, the most channels of the
    // first input with sound.
    int vInput = -1, vStream = -1, aInput = -1, aStream = -1;
    for (int i = 0; i < int(FInputs.size()); ++i) {
        const auto& streams = FInputs[i]->Streams();
        for (int s = 0; s < int(streams.size()); ++s) {
            const TInputStream& st = streams[s];
            if (st.Type == AVMEDIA_TYPE_VIDEO && !st.AttachedPicture &&
                (vInput < 0 || vInput == i)) {
                if (vInput < 0 || int64_t(st.Width) * st.Height >
                                      int64_t(streams[vStream].Width) * streams[vStream].Height) {
                    vInput = i;
                    vStream = s;
                }
            } else if (st.Type == AVMEDIA_TYPE_AUDIO && (aInput < 0 || aInput == i)) {
                if (aInput < 0 || st.Channels > streams[aStream].Channels) {
                    aInput = i;
                    aStream = s;
                }
            }
        }
    }
    const bool useVideo = vInput >= 0 && (videoCodec || TakesVideo(format));
    const bool useAudio = aInput >= 0 && (audioCodec || format->audio_codec != AV_CODEC_ID_NONE);
    if (!useVideo && !useAudio) {
        AError = QStringLiteral("The inputs have no sound or picture for \"%1\"").arg(AFileName);
        return false;
    }

    AVFormatContext* oc = nullptr;
    int err = avformat_alloc_output_context2(&oc, format, nullptr, fileName.constData());
    if (err < 0) {
        AError = QStringLiteral("Cannot set up the output \"%1\"%2").arg(AFileName, AvReason(err));
        return false;
    }
    out->Context = oc;
    if (o.HasStrict)
        oc->strict_std_compliance = o.Strict;
    for (const auto& input : FInputs)
        if (input->Metadata()) {
            av_dict_copy(&oc->metadata, input->Metadata(), 0);
            break;
        }

    if (useVideo) {
        if (!videoCodec && !(videoCodec = FindEncoder(QString(), AVMEDIA_TYPE_VIDEO, "-c:v", format,
                                                      AFileName, AError)))
            return false;
        const TInputStream& in = FInputs[vInput]->Streams()[vStream];
        auto v = std::make_unique<TVideoOut>();
        v->Input = vInput;
        v->Stream = vStream;
        v->Hook = AOptions.VideoInputHook;
        v->HookBits = AOptions.VideoHookBitsPixel;
        v->Enc.reset(avcodec_alloc_context3(videoCodec));
        AVCodecContext* enc = v->Enc.get();
        enc->width = o.Width > 0 ? o.Width : in.Width;
        enc->height = o.Height > 0 ? o.Height : in.Height;
        if (enc->width <= 0 || enc->height <= 0) {
            AError = QStringLiteral("The picture size of \"%1\" is unknown; give it with -s")
                         .arg(FInputs[vInput]->Name());
            return false;
        }
        AVRational rate = o.FrameRate.num > 0 ? o.FrameRate : in.FrameRate;
        if (rate.num <= 0 || rate.den <= 0)
            rate = AVRational{25, 1};
        if (videoCodec->supported_framerates) {
            const int idx = av_find_nearest_q_idx(rate, videoCodec->supported_framerates);
            if (o.FrameRate.num > 0 && av_cmp_q(videoCodec->supported_framerates[idx], rate) != 0) {
                AError = QStringLiteral("The encoder %1 does not take the frame rate %2/%3 (-r)")
                             .arg(Utf8(videoCodec->name))
                             .arg(rate.num)
                             .arg(rate.den);
                return false;
            }
            rate = videoCodec->supported_framerates[idx];
        }
        enc->time_base = av_inv_q(rate);
        enc->framerate = rate;
        enc->pix_fmt = videoCodec->pix_fmts ? avcodec_find_best_pix_fmt_of_list(
                                                  videoCodec->pix_fmts, in.PixelFormat, 0, nullptr)
                                            : in.PixelFormat;
        if (enc->pix_fmt == AV_PIX_FMT_NONE)
            enc->pix_fmt = AV_PIX_FMT_YUV420P;
        // Keep the picture's shape when -s changes the pixel grid.
        AVRational sar = in.SampleAspect.num > 0 ? in.SampleAspect : AVRational{0, 1};
        if (sar.num > 0 && (enc->width != in.Width || enc->height != in.Height) && in.Width > 0)
            av_reduce(&sar.num, &sar.den, int64_t(sar.num) * enc->height * in.Width,
                      int64_t(sar.den) * enc->width * in.Height, INT_MAX);
        enc->sample_aspect_ratio = sar;
        if (o.VideoBitRate > 0)
            enc->bit_rate = o.VideoBitRate;
        if (o.HasStrict)
            enc->strict_std_compliance = o.Strict;
        if (format->flags & AVFMT_GLOBALHEADER)
            enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        enc->thread_count = 0;
        if (avformat_query_codec(format, videoCodec->id, oc->strict_std_compliance) == 0) {
            AError = QStringLiteral("The container %1 cannot hold %2 video (-c:v)")
                         .arg(Utf8(format->name), Utf8(videoCodec->name));
            return false;
        }
        TakeAvLogError();
        err = avcodec_open2(enc, videoCodec, nullptr);
        if (err < 0) {
            AError = QStringLiteral("Cannot open the video encoder %1 (-c:v) with -s %2x%3 -r "
                                    "%4/%5%6%7")
                         .arg(Utf8(videoCodec->name))
                         .arg(enc->width)
                         .arg(enc->height)
                         .arg(rate.num)
                         .arg(rate.den)
                         .arg(o.VideoBitRate > 0 ? QStringLiteral(" -b:v %1").arg(o.VideoBitRate)
                                                 : QString(),
                              AvReason(err));
            return false;
        }
        v->St = avformat_new_stream(oc, nullptr);
        avcodec_parameters_from_context(v->St->codecpar, enc);
        v->St->time_base = enc->time_base;
        v->St->avg_frame_rate = rate;
        v->St->sample_aspect_ratio = enc->sample_aspect_ratio;
        if (o.DurationUs >= 0)
            v->MaxPts =
                av_rescale_q_rnd(o.DurationUs, MicrosecondBase, enc->time_base, AV_ROUND_NEAR_INF);
        out->Video = std::move(v);
    }

    if (useAudio) {
        if (!audioCodec && !(audioCodec = FindEncoder(QString(), AVMEDIA_TYPE_AUDIO, "-c:a", format,
                                                      AFileName, AError)))
            return false;
        const TInputStream& in = FInputs[aInput]->Streams()[aStream];
        auto a = std::make_unique<TAudioOut>();
        a->Input = aInput;
        a->Stream = aStream;
        a->Enc.reset(avcodec_alloc_context3(audioCodec));
        AVCodecContext* enc = a->Enc.get();
        int rate = o.SampleRate > 0 ? o.SampleRate : in.SampleRate;
        if (rate <= 0)
            rate = 44100;
        if (audioCodec->supported_samplerates &&
            !HasRate(audioCodec->supported_samplerates, rate)) {
            if (o.SampleRate > 0) {
                AError = QStringLiteral("The encoder %1 does not take the sample rate %2 (-ar)")
                             .arg(Utf8(audioCodec->name))
                             .arg(rate);
                return false;
            }
            rate = NearestRate(audioCodec->supported_samplerates, rate);
        }
        enc->sample_rate = rate;
        enc->time_base = AVRational{1, rate};
        const int channels = o.Channels > 0 ? o.Channels : (in.Channels > 0 ? in.Channels : 2);
        av_channel_layout_default(&enc->ch_layout, channels);
        if (audioCodec->ch_layouts) {
            const AVChannelLayout* match = nullptr;
            for (const AVChannelLayout* l = audioCodec->ch_layouts; l->nb_channels; ++l)
                if (l->nb_channels == channels &&
                    (!match || av_channel_layout_compare(l, &enc->ch_layout) == 0))
                    match = l;
            if (!match) {
                if (o.Channels > 0) {
                    AError = QStringLiteral("The encoder %1 does not take %2 channels (-ac)")
                                 .arg(Utf8(audioCodec->name))
                                 .arg(channels);
                    return false;
                }
                match = audioCodec->ch_layouts;
            }
            av_channel_layout_uninit(&enc->ch_layout);
            av_channel_layout_copy(&enc->ch_layout, match);
        }
        enc->sample_fmt = ChooseSampleFormat(audioCodec, in.SampleFormat);
        if (o.AudioBitRate > 0)
            enc->bit_rate = o.AudioBitRate;
        if (o.HasStrict)
            enc->strict_std_compliance = o.Strict;
        if (format->flags & AVFMT_GLOBALHEADER)
            enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        enc->thread_count = 0;
        if (avformat_query_codec(format, audioCodec->id, oc->strict_std_compliance) == 0) {
            AError = QStringLiteral("The container %1 cannot hold %2 sound (-c:a)")
                         .arg(Utf8(format->name), Utf8(audioCodec->name));
            return false;
        }
        TakeAvLogError();
        err = avcodec_open2(enc, audioCodec, nullptr);
        if (err < 0) {
            AError =
                QStringLiteral("Cannot open the audio encoder %1 (-c:a) with -ar %2 -ac %3%4%5")
                    .arg(Utf8(audioCodec->name))
                    .arg(rate)
                    .arg(enc->ch_layout.nb_channels)
                    .arg(o.AudioBitRate > 0 ? QStringLiteral(" -b:a %1").arg(o.AudioBitRate)
                                            : QString(),
                         AvReason(err));
            return false;
        }
        a->FrameSize =
            (audioCodec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) ? 0 : enc->frame_size;
        a->Fifo.reset(av_audio_fifo_alloc(enc->sample_fmt, enc->ch_layout.nb_channels,
                                          std::max(a->FrameSize, VariableFrameSamples) * 2));
        if (!a->Fifo)
            throw std::bad_alloc();
        a->St = avformat_new_stream(oc, nullptr);
        avcodec_parameters_from_context(a->St->codecpar, enc);
        a->St->time_base = enc->time_base;
        if (o.DurationUs >= 0)
            a->MaxPts = av_rescale(o.DurationUs, rate, 1000000);
        out->Audio = std::move(a);
    }

    // The file: checked now, emptied only when the task writes.
    out->Writer = TOutputFileWriter::Open(AFileName, ATestDisk, AError);
    if (!out->Writer)
        return false;
    oc->pb = out->Writer->Context();
    TakeAvLogError();
    err = avformat_init_output(oc, nullptr);
    if (err < 0) {
        QStringList streams;
        if (out->Video)
            streams << QStringLiteral("%1 video").arg(Utf8(out->Video->Enc->codec->name));
        if (out->Audio)
            streams << QStringLiteral("%1 sound").arg(Utf8(out->Audio->Enc->codec->name));
        AError = QStringLiteral("Cannot put %1 into the %2 container \"%3\"%4")
                     .arg(streams.join(QStringLiteral(" and ")), Utf8(format->name), AFileName,
                          AvReason(err));
        return false;
    }

    // Inputs decode only what the output takes.
    for (int i = 0; i < int(FInputs.size()); ++i) {
        std::vector<int> wanted;
        if (out->Video && out->Video->Input == i)
            wanted.push_back(out->Video->Stream);
        if (out->Audio && out->Audio->Input == i)
            wanted.push_back(out->Audio->Stream);
        if (!FInputs[i]->SelectStreams(wanted, AError))
            return false;
    }

    // Expected length, for progress.
    int64_t total = -1;
    for (int i : {out->Video ? out->Video->Input : -1, out->Audio ? out->Audio->Input : -1})
        if (i >= 0 && FInputs[i]->DurationUs() > 0)
            total = std::max(total, FInputs[i]->DurationUs() - o.StartUs);
    if (o.DurationUs >= 0)
        total = total >= 0 ? std::min(total, o.DurationUs) : o.DurationUs;
    out->TotalDurationUs = std::max<int64_t>(total, 0);

    FOutput = std::move(out);
    return true;
}

TTerminateInfo TEncodeTask::Run(TTaskControl& AControl, ITaskEvents& AEvents) {
    TTerminateInfo result;
    result.TaskIndex = FIndex;
    TOutput& out = *FOutput;
    out.Control = &AControl;
    out.Events = &AEvents;
    out.Started = out.LastProgress = TClock::now();
    QString failure;
    bool headerWritten = false;

    try {
        TakeAvLogError();
        const int err = avformat_write_header(out.Context, nullptr);
        if (err < 0)
            failure = QStringLiteral("Cannot write the header of \"%1\"%2")
                          .arg(out.FileName, AvReason(err));
        headerWritten = err >= 0;

        std::vector<bool> used(FInputs.size(), false);
        if (out.Video)
            used[out.Video->Input] = true;
        if (out.Audio)
            used[out.Audio->Input] = true;
        std::vector<bool> ended(FInputs.size(), false);
        std::vector<int64_t> nextUs(FInputs.size(), 0);
        if (headerWritten)
            for (size_t i = 0; i < FInputs.size(); ++i)
                if (used[i])
                    FInputs[i]->Begin(AControl, out.Options.StartUs);

        auto wants = [&](size_t AInput) {
            return (out.Video && out.Video->Input == int(AInput) && !out.Video->Finished) ||
                   (out.Audio && out.Audio->Input == int(AInput) && !out.Audio->Finished);
        };
        while (headerWritten && failure.isEmpty() && !out.Failed()) {
            if (!AControl.WaitWhilePaused())
                break;
            // Read from the input that is furthest behind, so that inputs stay in step.
            int pick = -1;
            for (size_t i = 0; i < FInputs.size(); ++i)
                if (used[i] && !ended[i] && wants(i) && (pick < 0 || nextUs[i] < nextUs[pick]))
                    pick = int(i);
            if (pick < 0)
                break;
            TInputFrame frame;
            QString readError;
            const TReadResult r = FInputs[pick]->Read(frame, readError);
            if (r == TReadResult::Stopped)
                break;
            if (r == TReadResult::Error) {
                failure = readError;
                break;
            }
            if (r == TReadResult::End) {
                ended[pick] = true;
                if (out.Video && out.Video->Input == pick)
                    out.Video->Finished = true;
                if (out.Audio && out.Audio->Input == pick)
                    out.Audio->Finished = true;
                out.EndFinishedStreams();
                continue;
            }
            nextUs[pick] = std::max(nextUs[pick], frame.TimeUs + frame.DurationUs);
            if (out.Video && out.Video->Input == pick && out.Video->Stream == frame.Stream &&
                !out.Video->Finished)
                out.PushVideo(*out.Video, frame);
            else if (out.Audio && out.Audio->Input == pick && out.Audio->Stream == frame.Stream &&
                     !out.Audio->Finished)
                out.PushAudio(*out.Audio, frame);
            out.EndFinishedStreams();
            if (TClock::now() - out.LastProgress >= ProgressInterval)
                out.ReportProgress();
        }
        if (headerWritten && !out.WriteErrorCode) {
            if (out.Video)
                out.Video->Finished = true;
            if (out.Audio)
                out.Audio->Finished = true;
            out.EndFinishedStreams();
        }
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    for (size_t i = 0; i < FInputs.size(); ++i)
        FInputs[i]->End();

    if (headerWritten) {
        const int err = av_write_trailer(out.Context);
        if (err < 0 && !out.WriteErrorCode)
            out.WriteErrorCode = err;
    }
    QString closeError;
    const bool closed = out.Writer->Finish(closeError);
    if (failure.isEmpty()) {
        if (out.DiskFull)
            failure =
                QStringLiteral("The disk is full: \"%1\" was ended and closed").arg(out.FileName);
        else if (out.Writer->WriteError())
            failure = QStringLiteral("Writing \"%1\" failed (%2)")
                          .arg(out.FileName, AvErrorText(AVERROR(out.Writer->WriteError())));
        else if (out.WriteErrorCode)
            failure = QStringLiteral("Encoding \"%1\" failed%2")
                          .arg(out.FileName, AvReason(out.WriteErrorCode));
        else if (!closed)
            failure = closeError;
    }
    out.ReportProgress();

    result.Finished = failure.isEmpty();
    result.Exception = !failure.isEmpty();
    result.ExceptionMsg = failure;
    return result;
}
