/*
 * Opens a camera or a filter graph through libavformat and feeds its decoded pictures to a live
 * sink. Open builds the demuxer, the decoder and the stream description, and Start launches a
 * thread that alternates ReadPacket and DecodePacket, with Deliver handing over each picture.
 * Failures while running go to the sink, and a false from ReadPacket ends the thread. FStop links
 * the two threads: it ends the loop, cuts short a blocking read through the interrupt callback,
 * and wakes SleepUntil.
 */
#include "media/camera_source.h"

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include <mutex>

namespace {
// While a v4l2 camera has no picture ready, the capture thread looks again after this long.
constexpr auto RetryInterval = std::chrono::milliseconds(5);
} // namespace

std::unique_ptr<TCameraSource> TCameraSource::Open(const QString& AFormat, const QString& AUrl,
                                                   const QString& AName,
                                                   const TParsedInputOptions& AOptions,
                                                   QString& AError) {
    // Has to precede the lookup, which finds just registered inputs. The result can be ignored
    // because a failed load shows up as a missing format.
    RegisterAvDevices();
    std::unique_ptr<TCameraSource> source(new TCameraSource);
    source->FName = AName;
    const AVInputFormat* format = av_find_input_format(AFormat.toUtf8().constData());
    if (!format || (AFormat != QLatin1String("v4l2") && AFormat != QLatin1String("lavfi"))) {
        AError = QStringLiteral("The camera \"%1\" needs the input %2, which the FFmpeg "
                                "libraries lack")
                     .arg(AName, AFormat);
        return nullptr;
    }
    source->FPaced = AFormat == QLatin1String("lavfi");

    AVDictionary* dict = nullptr;
    if (!source->FPaced) {
        const QByteArray size =
            QStringLiteral("%1x%2").arg(AOptions.Width).arg(AOptions.Height).toUtf8();
        const QByteArray rate = QStringLiteral("%1/%2")
                                    .arg(AOptions.FrameRate.num)
                                    .arg(AOptions.FrameRate.den)
                                    .toUtf8();
        // A value that was not given is left out, so the camera's driver picks its own mode.
        if (AOptions.Width > 0)
            av_dict_set(&dict, "video_size", size.constData(), 0);
        if (AOptions.FrameRate.num > 0)
            av_dict_set(&dict, "framerate", rate.constData(), 0);
        if (AOptions.PixelFormat != AV_PIX_FMT_NONE)
            av_dict_set(&dict, "pixel_format", av_get_pix_fmt_name(AOptions.PixelFormat), 0);
    }
    AVFormatContext* ctx = avformat_alloc_context();
    if (!ctx)
        throw std::bad_alloc();
    // A camera without a picture ready answers at once, so a stop or a stall is noticed.
    if (!source->FPaced)
        ctx->flags |= AVFMT_FLAG_NONBLOCK;
    // libavformat polls this during blocking calls and gives up when it returns nonzero, so Stop
    // need not wait for the device. The source is on the heap and owns the context, so the pointer
    // stays valid while it is in use.
    ctx->interrupt_callback.callback = [](void* AUser) {
        return int(static_cast<TCameraSource*>(AUser)->FStop.load());
    };
    ctx->interrupt_callback.opaque = source.get();
    // Drops any older line, so that AvReason below reports what this open logged.
    TakeAvLogError();
    const int err = avformat_open_input(&ctx, AUrl.toUtf8().constData(), format, &dict);
    av_dict_free(&dict);
    // avformat_open_input frees the context itself on failure, which is why FContext takes
    // ownership just after this check.
    if (err < 0) {
        AError = QStringLiteral("Cannot open the camera \"%1\"%2").arg(AName, AvReason(err));
        return nullptr;
    }
    source->FContext.reset(ctx);
    for (unsigned i = 0; i < ctx->nb_streams; ++i)
        if (ctx->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            source->FVideoIndex = int(i);
            break;
        }
    if (source->FVideoIndex < 0) {
        AError = QStringLiteral("The camera \"%1\" delivers no pictures").arg(AName);
        return nullptr;
    }
    AVStream* st = ctx->streams[source->FVideoIndex];
    const AVCodecParameters* par = st->codecpar;
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    if (!codec || par->width <= 0 || par->height <= 0) {
        AError = QStringLiteral("The pictures of the camera \"%1\" cannot be decoded (%2)")
                     .arg(AName, QString::fromUtf8(avcodec_get_name(par->codec_id)));
        return nullptr;
    }
    TAvCodecContextPtr dec(avcodec_alloc_context3(codec));
    avcodec_parameters_to_context(dec.get(), par);
    dec->pkt_timebase = st->time_base;
    TakeAvLogError();
    const int openErr = avcodec_open2(dec.get(), codec, nullptr);
    if (openErr < 0) {
        AError = QStringLiteral("Cannot decode the pictures of the camera \"%1\"%2")
                     .arg(AName, AvReason(openErr));
        return nullptr;
    }
    source->FDecoder = std::move(dec);

    TInputStream& s = source->FStream;
    s.Type = AVMEDIA_TYPE_VIDEO;
    s.Width = par->width;
    s.Height = par->height;
    // Compressed cameras tell their pixel format only with the first decoded picture.
    s.PixelFormat = par->format >= 0 ? AVPixelFormat(par->format) : AV_PIX_FMT_YUV420P;
    s.FrameRate = av_guess_frame_rate(ctx, st, nullptr);
    // The rate is inverted for the frame duration below, so it must be positive. The fallback of
    // 30/1 gives 1000000 / 30 = 33333 microseconds.
    if (s.FrameRate.num <= 0 || s.FrameRate.den <= 0)
        s.FrameRate = AVRational{30, 1};
    s.SampleAspect = par->sample_aspect_ratio.num > 0 ? par->sample_aspect_ratio : AVRational{1, 1};
    source->FFrameDurationUs = av_rescale_q(1, av_inv_q(s.FrameRate), MicrosecondBase);
    return source;
}

TCameraSource::~TCameraSource() {
    // Destroying a thread that can still be joined would end the program, and the capture thread
    // uses this object's members.
    Stop();
}

void TCameraSource::Start(TLiveSink& ASink, int AStream) {
    if (FThread.joinable())
        return;
    // Set before the thread is created, so it can read them without a lock. The sink has to stay
    // alive until Stop returns.
    FSink = &ASink;
    FStreamIndex = AStream;
    FStop = false;
    FThread = std::thread(&TCameraSource::Run, this);
}

void TCameraSource::Stop() {
    if (!FThread.joinable())
        return;
    {
        // Changing the flag under the mutex keeps the wake-up from falling between SleepUntil's
        // check of FStop and its wait, where it would be lost.
        std::lock_guard lock(FStopMutex);
        FStop = true;
    }
    FStopWake.notify_all();
    FThread.join();
}

bool TCameraSource::SleepUntil(TClock::time_point ATime) {
    std::unique_lock lock(FStopMutex);
    // wait_until returns the predicate's value, true on a stop, hence the negation. A time already
    // past returns at once.
    return !FStopWake.wait_until(lock, ATime, [this] { return FStop.load(); });
}

void TCameraSource::Run() {
    FPaceOrigin = TClock::now();
    // An exception must not leave the capture thread (it would end the program).
    try {
        while (!FStop) {
            if (!ReadPacket() || !DecodePacket())
                return;
        }
    } catch (const std::exception& e) {
        FSink->Fail(QStringLiteral("Recording the camera \"%1\" failed (%2)")
                        .arg(FName, QString::fromUtf8(e.what())));
    } catch (...) {
        FSink->Fail(QStringLiteral("Recording the camera \"%1\" failed").arg(FName));
    }
}

bool TCameraSource::ReadPacket() {
    // The stall time runs from the start of this call, and packets of other streams do not restart
    // it.
    const auto lastPicture = TClock::now();
    for (;;) {
        av_packet_unref(FPacket.get());
        TakeAvLogError();
        const int err = av_read_frame(FContext.get(), FPacket.get());
        // Tested before the error code, because a read broken off by Stop also returns an error
        // and must not be reported as a camera failure.
        if (FStop)
            return false;
        if (err == AVERROR(EAGAIN)) {
            if (TClock::now() - lastPicture > StallTimeout) {
                FSink->Fail(QStringLiteral("The camera \"%1\" delivered no picture for %2 "
                                           "seconds")
                                .arg(FName)
                                .arg(StallTimeout.count() / 1000));
                return false;
            }
            // At 5 ms a turn, a silent camera is asked at most about 600 times before the 3000 ms
            // limit.
            if (!SleepUntil(TClock::now() + RetryInterval))
                return false;
            continue;
        }
        if (err == AVERROR_EOF) {
            FSink->Fail(QStringLiteral("The camera \"%1\" stopped delivering pictures").arg(FName));
            return false;
        }
        if (err < 0) {
            FSink->Fail(
                QStringLiteral("Reading the camera \"%1\" failed%2").arg(FName, AvReason(err)));
            return false;
        }
        if (FPacket->stream_index == FVideoIndex)
            break;
    }
    // The first timestamp is tied to FPaceOrigin: a picture stamped 100000 microseconds after it
    // is released 100 ms after the thread began. When reading falls behind, the wait is over at
    // once and the graph catches up. Pictures without a timestamp are not held back.
    if (FPaced) {
        const AVStream* st = FContext->streams[FVideoIndex];
        const int64_t pts = FPacket->pts != AV_NOPTS_VALUE ? FPacket->pts : FPacket->dts;
        if (pts != AV_NOPTS_VALUE) {
            const int64_t us = av_rescale_q(pts, st->time_base, MicrosecondBase);
            if (FFirstPtsUs == AV_NOPTS_VALUE)
                FFirstPtsUs = us;
            if (!SleepUntil(FPaceOrigin + std::chrono::microseconds(us - FFirstPtsUs)))
                return false;
        }
    }
    return true;
}

bool TCameraSource::DecodePacket() {
    int err = avcodec_send_packet(FDecoder.get(), FPacket.get());
    if (err < 0 && err != AVERROR(EAGAIN))
        return true; // a damaged picture: the next one may decode
    // One packet can yield no picture or several, so frames are taken until the decoder reports an
    // error, usually that it wants more input.
    for (;;) {
        av_frame_unref(FFrame.get());
        err = avcodec_receive_frame(FDecoder.get(), FFrame.get());
        if (err < 0)
            return true;
        Deliver(FFrame.get());
    }
}

void TCameraSource::Deliver(AVFrame* AFrame) {
    // Pausing takes effect after decoding, so the decoder keeps the earlier pictures that later
    // ones may depend on.
    if (FSink->Paused())
        return;
    TLiveSink::TItem item;
    item.Stream = FStreamIndex;
    // The stamp is the recording clock at delivery; the camera's own timestamps are not passed on.
    item.TimeUs = FSink->ClockUs();
    item.DurationUs = FFrameDurationUs;
    item.Frame.reset(av_frame_alloc());
    // The new reference shares the picture's buffers without copying them, and keeps them alive
    // when DecodePacket unreferences FFrame for the next picture.
    if (!item.Frame || av_frame_ref(item.Frame.get(), AFrame) < 0) {
        FSink->Fail(QStringLiteral("Out of memory while recording the camera \"%1\"").arg(FName));
        return;
    }
    FSink->Push(std::move(item));
}
