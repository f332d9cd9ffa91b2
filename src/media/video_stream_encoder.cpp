/*
 * Turns pictures with arbitrary timestamps into a constant-rate video stream, one picture per tick
 * of the encoder's time base. Create settles size, rate, pixel format and aspect before the codec
 * is opened, and Begin must supply the event receiver before the first Push. Push shows a picture
 * to the preview, lets the hook paint it, works out its slot and holds it back until a later
 * picture shows how many slots the held one must fill. Flush emits the last held picture for its
 * own duration and then drains the encoder. FNextPts is the next slot to be sent, and the held
 * picture has not yet been sent for it.
 */
#include "media/video_stream_encoder.h"

#include "media/frame_canvas.h"
#include "media/output_muxer.h"
#include "media/task_events.h"

#include <mutex>
#include <stdexcept>

extern "C" {
#include <libavutil/intreadwrite.h>
#include <libavutil/pixdesc.h>
}

namespace {

constexpr auto PreviewInterval = std::chrono::milliseconds(100);

// Static because the base class keeps only a reference to it.
const TStreamEncoder::TKind& VideoKind() {
    static const TStreamEncoder::TKind kind{AVMEDIA_TYPE_VIDEO, "video", "video", "-c:v", "-b:v"};
    return kind;
}

// Paints APicture into ACanvas (its own size, 24 or 32 bits).
void ToCanvas(SwsContext*& ASws, const AVFrame* APicture, std::unique_ptr<TFrameCanvas>& ACanvas,
              int ABits) {
    // A change of picture size replaces the canvas, so pointers to the old one do not outlive that
    // change.
    if (!ACanvas || ACanvas->Width() != APicture->width || ACanvas->Height() != APicture->height)
        ACanvas = std::make_unique<TFrameCanvas>(APicture->width, APicture->height, ABits);
    const AVPixelFormat target = ABits == 32 ? AV_PIX_FMT_BGRA : AV_PIX_FMT_BGR24;
    // Returns the same context while the parameters match and otherwise frees it for a new one, so
    // the result must replace the old pointer.
    ASws = sws_getCachedContext(ASws, APicture->width, APicture->height,
                                AVPixelFormat(APicture->format), APicture->width, APicture->height,
                                target, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!ASws)
        throw std::runtime_error("Cannot convert the pictures for the hook");
    uint8_t* data[4] = {ACanvas->Data(), nullptr, nullptr, nullptr};
    int lines[4] = {ACanvas->BytesPerLine(), 0, 0, 0};
    sws_scale(ASws, APicture->data, APicture->linesize, 0, APicture->height, data, lines);
}

// The frame rate: -r, else the input's, else 25; one the codec takes (-r must be one).
bool ChooseFrameRate(const AVCodec* ACodec, const TInputStream& AIn,
                     const TParsedOutputOptions& AOptions, AVRational& ARate, QString& AError) {
    AVRational rate = AOptions.FrameRate.num > 0 ? AOptions.FrameRate : AIn.FrameRate;
    if (rate.num <= 0 || rate.den <= 0)
        rate = AVRational{25, 1};
    if (ACodec->supported_framerates) {
        const int idx = av_find_nearest_q_idx(rate, ACodec->supported_framerates);
        // An explicit rate must match by value, so 50/2 passes for 25/1; a rate from the input or
        // the default is moved to the nearest supported one instead.
        if (AOptions.FrameRate.num > 0 && av_cmp_q(ACodec->supported_framerates[idx], rate) != 0) {
            AError = QStringLiteral("The encoder %1 does not take the frame rate %2/%3 (-r)")
                         .arg(Utf8(ACodec->name))
                         .arg(rate.num)
                         .arg(rate.den);
            return false;
        }
        rate = ACodec->supported_framerates[idx];
    }
    ARate = rate;
    return true;
}

bool TakesPixelFormat(const AVCodec* ACodec, AVPixelFormat AFormat) {
    // No list means the codec does not state its formats; avcodec_open2 then has the last word.
    if (!ACodec->pix_fmts)
        return true;
    for (const AVPixelFormat* f = ACodec->pix_fmts; *f != AV_PIX_FMT_NONE; ++f)
        if (*f == AFormat)
            return true;
    return false;
}

} // namespace

TVideoStreamEncoder::TVideoStreamEncoder(TOutputMuxer& AMuxer, int AInput, int AStream,
                                         int64_t AStartUs, int64_t ADurationUs,
                                         const THookSettings& AHook)
    : TStreamEncoder(VideoKind(), AMuxer, AInput, AStream), FStartUs(AStartUs),
      FDurationUs(ADurationUs), FHook(AHook) {}

TVideoStreamEncoder::~TVideoStreamEncoder() {
    // Contexts that were never needed are null, which sws_freeContext accepts.
    sws_freeContext(FSws);
    sws_freeContext(FHookSws);
    sws_freeContext(FPreviewSws);
}

std::unique_ptr<TVideoStreamEncoder>
TVideoStreamEncoder::Create(TOutputMuxer& AMuxer, const AVCodec* ACodec, int AInput, int AStream,
                            const TInputStream& AIn, const QString& AInputName,
                            const TParsedOutputOptions& AOptions, const THookSettings& AHook,
                            QString& AError) {
    std::unique_ptr<TVideoStreamEncoder> v(new TVideoStreamEncoder(
        AMuxer, AInput, AStream, AOptions.StartUs, AOptions.DurationUs, AHook));
    v->Allocate(ACodec);
    AVCodecContext* enc = v->FEnc.get();
    enc->width = AOptions.Width > 0 ? AOptions.Width : AIn.Width;
    enc->height = AOptions.Height > 0 ? AOptions.Height : AIn.Height;
    if (enc->width <= 0 || enc->height <= 0) {
        AError = QStringLiteral("The picture size of \"%1\" is unknown; give it with -s")
                     .arg(AInputName);
        return nullptr;
    }
    AVRational rate;
    if (!ChooseFrameRate(ACodec, AIn, AOptions, rate, AError))
        return nullptr;
    // One tick lasts one frame, so a pts is simply a slot number: 30000/1001 frames per second
    // gives a tick of 1001/30000 s.
    enc->time_base = av_inv_q(rate);
    enc->framerate = rate;
    if (AOptions.PixelFormat != AV_PIX_FMT_NONE) {
        if (!TakesPixelFormat(ACodec, AOptions.PixelFormat)) {
            AError = QStringLiteral("The encoder %1 does not take the pixel format %2 (-pix_fmt)")
                         .arg(Utf8(ACodec->name), Utf8(av_get_pix_fmt_name(AOptions.PixelFormat)));
            return nullptr;
        }
        enc->pix_fmt = AOptions.PixelFormat;
    } else {
        // Picks the listed format that loses least from the input's; without a list the input's
        // own is kept.
        enc->pix_fmt = ACodec->pix_fmts ? avcodec_find_best_pix_fmt_of_list(
                                              ACodec->pix_fmts, AIn.PixelFormat, 0, nullptr)
                                        : AIn.PixelFormat;
    }
    // The input's format may itself be unknown.
    if (enc->pix_fmt == AV_PIX_FMT_NONE)
        enc->pix_fmt = AV_PIX_FMT_YUV420P;
    // Keep the picture's shape when -s changes the pixel grid.
    AVRational sar = AIn.SampleAspect.num > 0 ? AIn.SampleAspect : AVRational{0, 1};
    // Square pixels scaled from 1920x1080 to 1440x1080 become 4:3, as (1080 * 1920) / (1440 *
    // 1080). The products are formed in 64 bits, then reduced to fit an int. An unknown aspect
    // stays 0/1.
    if (sar.num > 0 && (enc->width != AIn.Width || enc->height != AIn.Height) && AIn.Width > 0)
        av_reduce(&sar.num, &sar.den, int64_t(sar.num) * enc->height * AIn.Width,
                  int64_t(sar.den) * enc->width * AIn.Height, INT_MAX);
    enc->sample_aspect_ratio = sar;
    // Serves only the message shown when the codec refuses to open.
    QString settings = QStringLiteral("-s %1x%2 -r %3/%4 -pix_fmt %5")
                           .arg(enc->width)
                           .arg(enc->height)
                           .arg(rate.num)
                           .arg(rate.den)
                           .arg(Utf8(av_get_pix_fmt_name(enc->pix_fmt)));
    for (const TCodecOption& o : AOptions.VideoCodecOptions)
        settings += QStringLiteral(" %1 %2").arg(QLatin1String(o.Option),
                                                 QString::fromStdString(o.Value));
    if (!v->Open(AOptions, AOptions.VideoBitRate, settings, AError, AOptions.VideoCodecOptions))
        return nullptr;
    // FSt exists only after Open has succeeded.
    v->FSt->avg_frame_rate = rate;
    v->FSt->sample_aspect_ratio = enc->sample_aspect_ratio;
    return v;
}

void TVideoStreamEncoder::Begin(ITaskEvents& AEvents, int ATaskIndex) {
    FEvents = &AEvents;
    FTaskIndex = ATaskIndex;
}

void TVideoStreamEncoder::SeePacket(const AVPacket& APacket) {
    size_t size = 0;
    const uint8_t* sd = av_packet_get_side_data(&APacket, AV_PKT_DATA_QUALITY_STATS, &size);
    // The side data starts with a little-endian quality in lambda units; with FF_QP2LAMBDA at 118,
    // 590 gives 5. Packets without it leave the last value standing.
    if (sd && size >= 4)
        FQuality = int(AV_RL32(sd)) / FF_QP2LAMBDA;
}

void TVideoStreamEncoder::EmitHeld() {
    FHeld->pts = FNextPts++;
    // A type left from decoding would make the encoder copy the input's choice of key frames.
    FHeld->pict_type = AV_PICTURE_TYPE_NONE;
    ++FFrames;
    // The result can be dropped because the muxer remembers the failure, and the loops that call
    // this check it.
    Encode(FHeld.get());
}

void TVideoStreamEncoder::HoldPicture(const AVFrame* APicture) {
    AVCodecContext* enc = FEnc.get();
    AVFrame* held = FHeld.get();
    av_frame_unref(held);
    // Sharing needs a reference-counted buffer. A picture painted by the hook has none: its data
    // lies in the hook canvas, which the next picture overwrites, so it is copied even when format
    // and size match.
    if (APicture->format == enc->pix_fmt && APicture->width == enc->width &&
        APicture->height == enc->height && APicture->buf[0]) {
        av_frame_ref(held, APicture);
    } else {
        held->format = enc->pix_fmt;
        held->width = enc->width;
        held->height = enc->height;
        // A new buffer each time, as the encoder may still hold references to the previous one.
        if (av_frame_get_buffer(held, 0) < 0)
            throw std::bad_alloc();
        FSws = sws_getCachedContext(FSws, APicture->width, APicture->height,
                                    AVPixelFormat(APicture->format), enc->width, enc->height,
                                    enc->pix_fmt, SWS_BICUBIC, nullptr, nullptr, nullptr);
        if (!FSws)
            throw std::runtime_error("Cannot convert the pictures for the video encoder");
        sws_scale(FSws, APicture->data, APicture->linesize, 0, APicture->height, held->data,
                  held->linesize);
    }
    FHasHeld = true;
}

void TVideoStreamEncoder::Preview(const TInputFrame& AFrame) {
    // Pictures that come within the interval are skipped before the costly conversion.
    if (!FEvents->PreviewWanted() || TClock::now() - FLastPreview < PreviewInterval)
        return;
    FLastPreview = TClock::now();
    ToCanvas(FPreviewSws, AFrame.Frame, FPreviewCanvas, 32);
    TPreviewInfo info;
    info.TaskIndex = FTaskIndex;
    info.Bitmap = FPreviewCanvas.get();
    info.FrameNumber = ++FPreviewNumber;
    info.PTS = AFrame.TimeUs;
    FEvents->TaskPreview(info);
}

// Returns the input picture itself, or APainted pointing into the hook canvas. The latter holds
// only until the next call, so the caller must copy it before then.
const AVFrame* TVideoStreamEncoder::Hook(const TInputFrame& AFrame, AVFrame& APainted) {
    if (!FHook.Enabled || FHookStopped || !FEvents->VideoInputHookWanted())
        return AFrame.Frame;
    ToCanvas(FHookSws, AFrame.Frame, FHookCanvas, FHook.Bits);
    THookInfo info;
    info.TaskIndex = FTaskIndex;
    info.Bitmap = FHookCanvas.get();
    info.FrameNumber = ++FHookNumber;
    info.PTS = AFrame.TimeUs;
    {
        std::lock_guard lock(FHookCanvas->Mutex());
        FEvents->TaskVideoInputHook(info);
    }
    // Ends the hook for later pictures; an update made in this same call still counts.
    FHookStopped = info.StopHook;
    if (!info.Update)
        return AFrame.Frame;
    APainted.format = FHook.Bits == 32 ? AV_PIX_FMT_BGRA : AV_PIX_FMT_BGR24;
    APainted.width = FHookCanvas->Width();
    APainted.height = FHookCanvas->Height();
    APainted.data[0] = FHookCanvas->Data();
    APainted.linesize[0] = FHookCanvas->BytesPerLine();
    return &APainted;
}

void TVideoStreamEncoder::Push(const TInputFrame& AFrame) {
    const int64_t t = AFrame.TimeUs - FStartUs;
    // Sound and pictures alike are measured from the start, and those before it are dropped.
    if (t < 0)
        return;
    if (FDurationUs >= 0 && t >= FDurationUs) {
        FFinished = true;
        return;
    }
    // Comes before the hook, so the preview shows the picture without the hook's painting.
    Preview(AFrame);
    AVFrame painted{};
    const AVFrame* picture = Hook(AFrame, painted);

    // Rounds to the nearest slot: at 25 frames per second 90000 us is 2.25 and gives 2, while
    // 100000 us is 2.5 and gives 3.
    const int64_t slot = av_rescale_q_rnd(t, MicrosecondBase, FEnc->time_base,
                                          AVRounding(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
    // Rounding can reach the end before the time does: with a 1 s limit at 25 frames per second,
    // 990000 us passes the test above but lands in slot 25, one past the last.
    if (FMaxPts >= 0 && slot >= FMaxPts) {
        FFinished = true;
        return;
    }
    // Constant frame rate: the held picture fills every slot before this one's; a picture
    // whose slot is already taken replaces the held one.
    if (FHasHeld) {
        // With FNextPts 3 and slot 6, the held picture goes out as 3, 4 and 5; with slot 3 nothing
        // is sent and it is just replaced. A failed muxer ends a long fill early.
        while (FNextPts < slot && !FMuxer.Failed())
            EmitHeld();
    } else if (slot > FNextPts) {
        // Nothing exists to fill the time before the first picture, so the stream begins at its
        // slot.
        FNextPts = slot;
    }
    HoldPicture(picture);
    FHeldEndUs = t + AFrame.DurationUs;
}

void TVideoStreamEncoder::Flush() {
    if (FHasHeld) {
        int64_t endSlot = av_rescale_q_rnd(FHeldEndUs, MicrosecondBase, FEnc->time_base,
                                           AVRounding(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
        // The end is exclusive. A last picture in slot 10 that ends at 440000 us gives 11 at 25
        // frames per second and is sent once; the minimum grants one slot to a picture without a
        // duration.
        endSlot = std::max(endSlot, FNextPts + 1);
        if (FMaxPts >= 0)
            endSlot = std::min(endSlot, FMaxPts);
        while (FNextPts < endSlot && !FMuxer.Failed())
            EmitHeld();
        FHasHeld = false;
    }
    // A null frame puts the encoder into draining, after which it takes no more pictures.
    if (!FMuxer.Failed())
        Encode(nullptr);
}
