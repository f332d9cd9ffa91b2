/*
 * Turns the audio stream FFmpeg rates best into blocks of interleaved 16-bit samples, each with
 * its time from the file's start. Open builds the demuxer, decoder and resampler; Next then loops
 * over Decode, which feeds packets until a frame comes out, and Convert, which resamples and times
 * that frame. Time is kept by counting converted samples, so only the first frame after Open or
 * Seek takes its time from the file. Seek must therefore reset the decoder, the resampler and the
 * counters together.
 */
#include "media/ff_player_decoder.h"

#include <algorithm>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

std::unique_ptr<TFFPlayerDecoder> TFFPlayerDecoder::Open(const QString& AFileName,
                                                         QString& AError) {
    InstallAvLogCapture();
    TakeAvLogError();
    std::unique_ptr<TFFPlayerDecoder> d(new TFFPlayerDecoder);
    AVFormatContext* fmt = nullptr;
    const QByteArray path = AFileName.toUtf8();
    int err = avformat_open_input(&fmt, path.constData(), nullptr, nullptr);
    if (err < 0) {
        AError = QStringLiteral("Cannot open \"%1\"%2").arg(AFileName, AvReason(err));
        return nullptr;
    }
    // A failed avformat_open_input leaves nothing to free, so ownership starts only here; from now
    // on each early return releases everything through d.
    d->FInput.reset(fmt);
    if ((err = avformat_find_stream_info(fmt, nullptr)) < 0) {
        AError = QStringLiteral("Cannot read \"%1\"%2").arg(AFileName, AvReason(err));
        return nullptr;
    }
    const AVCodec* codec = nullptr;
    d->FStream = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (d->FStream < 0 || !codec) {
        AError = QStringLiteral("\"%1\" has no sound that can be played").arg(AFileName);
        return nullptr;
    }
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        AVStream* st = fmt->streams[i];
        if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !d->FFrameWidth) {
            d->FFrameWidth = st->codecpar->width;
            d->FFrameHeight = st->codecpar->height;
        }
        // The demuxer then skips the packets of the other streams itself, which saves reading
        // pictures nobody sees.
        if (int(i) != d->FStream)
            st->discard = AVDISCARD_ALL;
    }
    AVStream* st = fmt->streams[d->FStream];
    d->FCodec.reset(avcodec_alloc_context3(codec));
    if (!d->FCodec || avcodec_parameters_to_context(d->FCodec.get(), st->codecpar) < 0 ||
        (err = avcodec_open2(d->FCodec.get(), codec, nullptr)) < 0) {
        AError =
            QStringLiteral("Cannot decode the sound of \"%1\"%2").arg(AFileName, AvReason(err));
        return nullptr;
    }
    AVCodecContext* c = d->FCodec.get();
    d->FRate = c->sample_rate;
    // A 5.1 track gives 2 here and the resampler mixes it down; a count of 0 gives 1.
    d->FChannels = std::clamp(c->ch_layout.nb_channels, 1, 2);
    if (d->FRate <= 0) {
        AError = QStringLiteral("\"%1\" has no sound that can be played").arg(AFileName);
        return nullptr;
    }
    AVChannelLayout outLayout;
    av_channel_layout_default(&outLayout, d->FChannels);
    AVChannelLayout inLayout;
    // A stream may state only how many channels it has, not which they are; it then gets FFmpeg's
    // default layout for that number.
    if (c->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || c->ch_layout.nb_channels <= 0)
        av_channel_layout_default(&inLayout, std::max(c->ch_layout.nb_channels, 1));
    else
        av_channel_layout_copy(&inLayout, &c->ch_layout);
    SwrContext* swr = nullptr;
    err = swr_alloc_set_opts2(&swr, &outLayout, AV_SAMPLE_FMT_S16, d->FRate, &inLayout,
                              c->sample_fmt, c->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&inLayout);
    av_channel_layout_uninit(&outLayout);
    // Taken over before the check, so that a context whose swr_init fails is freed too.
    d->FSwr.reset(swr);
    if (err < 0 || (err = swr_init(swr)) < 0) {
        AError =
            QStringLiteral("Cannot convert the sound of \"%1\"%2").arg(AFileName, AvReason(err));
        return nullptr;
    }
    d->FStartTime = fmt->start_time != AV_NOPTS_VALUE ? fmt->start_time : 0;
    // The container's duration is already in microseconds, while the stream's counts in its own
    // time base and must be rescaled.
    if (fmt->duration > 0)
        d->FDuration = fmt->duration;
    else if (st->duration > 0)
        d->FDuration = av_rescale_q(st->duration, st->time_base, MicrosecondBase);
    d->FFrame.reset(av_frame_alloc());
    d->FPacket.reset(av_packet_alloc());
    if (!d->FFrame || !d->FPacket) {
        AError = QStringLiteral("Out of memory");
        return nullptr;
    }
    return d;
}

bool TFFPlayerDecoder::Decode() {
    for (;;) {
        const int got = avcodec_receive_frame(FCodec.get(), FFrame.get());
        if (got >= 0)
            return true;
        // EAGAIN asks for another packet. Once draining there is none to give, so any failure then
        // means the end.
        if (got != AVERROR(EAGAIN) || FDraining)
            return false;
        for (;;) {
            const int read = av_read_frame(FInput.get(), FPacket.get());
            if (read < 0) {
                // The null packet makes the decoder hand out the frames it still holds; the outer
                // loop collects them before Decode returns false.
                FDraining = true;
                avcodec_send_packet(FCodec.get(), nullptr);
                break;
            }
            const bool ours = FPacket->stream_index == FStream;
            if (ours && avcodec_send_packet(FCodec.get(), FPacket.get()) < 0) {
                // A damaged packet is skipped, as players do.
                av_packet_unref(FPacket.get());
                continue;
            }
            av_packet_unref(FPacket.get());
            if (ours)
                break;
        }
    }
}

bool TFFPlayerDecoder::Convert(std::vector<uint8_t>& ASamples, int64_t& AStartUs) {
    AVFrame* f = FFrame.get();
    // The file's clock may not start at zero: a first frame stamped 1.5 s in a file that starts at
    // 1.4 s gets 100000.
    if (FNextUs < 0) {
        const AVStream* st = FInput->streams[FStream];
        const int64_t pts = f->best_effort_timestamp;
        FNextUs = pts == AV_NOPTS_VALUE
                      ? 0
                      : std::max<int64_t>(0, av_rescale_q(pts, st->time_base, MicrosecondBase) -
                                                 FStartTime);
    }
    // This is an upper bound that includes samples held inside the resampler; the block is cut to
    // the real count n below.
    const int capacity = swr_get_out_samples(FSwr.get(), f->nb_samples);
    ASamples.resize(size_t(std::max(capacity, 0)) * FrameBytes());
    uint8_t* out[1] = {ASamples.data()};
    const int n = swr_convert(FSwr.get(), out, capacity,
                              const_cast<const uint8_t**>(f->extended_data), f->nb_samples);
    av_frame_unref(f);
    if (n < 0)
        return false;
    ASamples.resize(size_t(n) * FrameBytes());
    AStartUs = FNextUs;
    // 1024 samples at 44100 Hz move the clock on by 23219.
    FNextUs += int64_t(n) * 1000000 / FRate;
    // With a target of 1000000, a block starting at 990000 at 48000 Hz loses 480 samples per
    // channel and then starts at 1000000. A block wholly before the target becomes empty, and Next
    // goes on to the following one.
    if (FDropUntilUs > AStartUs) {
        const int64_t dropFrames =
            std::min<int64_t>(n, (FDropUntilUs - AStartUs) * FRate / 1000000);
        ASamples.erase(ASamples.begin(), ASamples.begin() + dropFrames * int64_t(FrameBytes()));
        AStartUs += dropFrames * 1000000 / FRate;
    }
    if (FNextUs >= FDropUntilUs)
        FDropUntilUs = -1;
    return true;
}

bool TFFPlayerDecoder::Next(std::vector<uint8_t>& ASamples, int64_t& AStartUs) {
    ASamples.clear();
    // FEnded holds until Seek clears it, so calls after the end return false without touching the
    // decoder.
    while (!FEnded) {
        if (!Decode()) {
            FEnded = true;
            return false;
        }
        if (!Convert(ASamples, AStartUs))
            continue;
        if (!ASamples.empty())
            return true;
    }
    return false;
}

bool TFFPlayerDecoder::Seek(int64_t APositionUs, bool AAnyFrame) {
    const int64_t target = std::max<int64_t>(0, APositionUs);
    // Landing at or before the target leaves Convert something to trim; landing after it would
    // lose sound.
    int flags = AVSEEK_FLAG_BACKWARD;
    if (AAnyFrame)
        flags |= AVSEEK_FLAG_ANY;
    // Stream -1 means the time is given in microseconds, so only the file's start has to be added.
    const int err = av_seek_frame(FInput.get(), -1, target + FStartTime, flags);
    // Flushing also takes the decoder out of draining, and reopening the resampler discards
    // samples from the old position. Both happen even if the seek failed.
    avcodec_flush_buffers(FCodec.get());
    swr_close(FSwr.get());
    swr_init(FSwr.get());
    FDraining = false;
    FEnded = false;
    FNextUs = -1;
    FDropUntilUs = target;
    return err >= 0;
}
