/*
 * Picks an audio format the codec accepts, then turns decoded frames of varying size and format
 * into frames the encoder can take. Create settles rate, layout and sample format before opening
 * the encoder. After that, Push trims a frame at the start time, sets up conversion when the input
 * format changes, and passes samples through ConvertIntoFifo to Drain, which cuts them into
 * encoder frames. Flush runs at the end, emptying the resampler before the FIFO. Timestamps are
 * sample counts carried in FNextPts, so sound in the FIFO is treated as continuous from the first
 * frame accepted.
 */
#include "media/audio_stream_encoder.h"

#include "media/output_muxer.h"

#include <algorithm>
#include <stdexcept>

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace {

// Samples per encoded frame for encoders that take any number.
constexpr int VariableFrameSamples = 4096;

const TStreamEncoder::TKind& AudioKind() {
    static const TStreamEncoder::TKind kind{AVMEDIA_TYPE_AUDIO, "sound", "audio", "-c:a", "-b:a"};
    return kind;
}

// The encoder's sample format closest to the input's: the same, or the same samples packed
// or planar (what the ffmpeg tool picks), else one at least as wide, else its first.
AVSampleFormat ChooseSampleFormat(const AVCodec* ACodec, AVSampleFormat AIn) {
    // Without a list the codec states no restriction, so the input's format is kept, or planar
    // float is used when the input's is unknown.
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
        // The order is the preference: the exact format, then its planar twin, then its packed
        // twin. Packed 16-bit input to an encoder listing just planar 16-bit gets the planar one,
        // which costs a rearrangement but no precision.
        for (AVSampleFormat f : {AIn, av_get_planar_sample_fmt(AIn), av_get_packed_sample_fmt(AIn)})
            if (has(f))
                return f;
        // List order decides among the wide enough formats. For 32-bit integer input and a list of
        // s16 then fltp, s16 has 2 bytes and is passed over, and fltp with 4 is taken.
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

// The list ends with 0 and must hold at least one rate. On a tie the earlier entry stays, because
// a later one must be strictly nearer.
int NearestRate(const int* AList, int ARate) {
    int best = AList[0];
    for (const int* p = AList; *p; ++p)
        if (std::abs(*p - ARate) < std::abs(best - ARate))
            best = *p;
    return best;
}

// The sample rate: -ar, else the input's, else 44100; one the codec takes (-ar must be one).
bool ChooseSampleRate(const AVCodec* ACodec, const TInputStream& AIn,
                      const TParsedOutputOptions& AOptions, int& ARate, QString& AError) {
    int rate = AOptions.SampleRate > 0 ? AOptions.SampleRate : AIn.SampleRate;
    if (rate <= 0)
        rate = 44100;
    if (ACodec->supported_samplerates && !HasRate(ACodec->supported_samplerates, rate)) {
        if (AOptions.SampleRate > 0) {
            AError = QStringLiteral("The encoder %1 does not take the sample rate %2 (-ar)")
                         .arg(Utf8(ACodec->name))
                         .arg(rate);
            return false;
        }
        // A rate that came from the input may be replaced, since the samples get resampled: 96000
        // with a list of 48000 and 44100 becomes 48000. A rate asked for with -ar was refused
        // above instead.
        rate = NearestRate(ACodec->supported_samplerates, rate);
    }
    ARate = rate;
    return true;
}

// The channel layout: the default one for -ac, else the input's count, else 2; one the codec
// takes (-ac must be one).
bool ChooseChannelLayout(const AVCodec* ACodec, const TInputStream& AIn,
                         const TParsedOutputOptions& AOptions, AVChannelLayout& ALayout,
                         QString& AError) {
    const int channels =
        AOptions.Channels > 0 ? AOptions.Channels : (AIn.Channels > 0 ? AIn.Channels : 2);
    av_channel_layout_default(&ALayout, channels);
    if (!ACodec->ch_layouts)
        return true;
    const AVChannelLayout* match = nullptr;
    // The first layout with the right channel count is kept as a fallback, and a later one
    // replaces it if it equals the default layout for that count. The list ends with an entry of
    // zero channels.
    for (const AVChannelLayout* l = ACodec->ch_layouts; l->nb_channels; ++l)
        if (l->nb_channels == channels && (!match || av_channel_layout_compare(l, &ALayout) == 0))
            match = l;
    if (!match) {
        if (AOptions.Channels > 0) {
            AError = QStringLiteral("The encoder %1 does not take %2 channels (-ac)")
                         .arg(Utf8(ACodec->name))
                         .arg(channels);
            return false;
        }
        // The input's count is not binding, so the codec's first layout is used and the resampler
        // mixes to it: six channels into an encoder listing mono and then stereo become mono.
        match = ACodec->ch_layouts;
    }
    av_channel_layout_uninit(&ALayout);
    av_channel_layout_copy(&ALayout, match);
    return true;
}

} // namespace

TAudioStreamEncoder::TAudioStreamEncoder(TOutputMuxer& AMuxer, int AInput, int AStream,
                                         int64_t AStartUs)
    : TStreamEncoder(AudioKind(), AMuxer, AInput, AStream), FStartUs(AStartUs) {}

TAudioStreamEncoder::~TAudioStreamEncoder() {
    av_channel_layout_uninit(&FInLayout);
    if (FConverted) {
        // The first pointer owns the sample block for all channels and the outer array holds the
        // pointers, so the block must go first; freeing the array first would lose its address.
        av_freep(&FConverted[0]);
        av_freep(&FConverted);
    }
}

std::unique_ptr<TAudioStreamEncoder>
TAudioStreamEncoder::Create(TOutputMuxer& AMuxer, const AVCodec* ACodec, int AInput, int AStream,
                            const TInputStream& AIn, const TParsedOutputOptions& AOptions,
                            QString& AError) {
    std::unique_ptr<TAudioStreamEncoder> a(
        new TAudioStreamEncoder(AMuxer, AInput, AStream, AOptions.StartUs));
    a->Allocate(ACodec);
    AVCodecContext* enc = a->FEnc.get();
    int rate = 0;
    if (!ChooseSampleRate(ACodec, AIn, AOptions, rate, AError))
        return nullptr;
    enc->sample_rate = rate;
    // With this time base a pts is a sample number, which is what lets Drain advance FNextPts by
    // sample counts. At 48000 Hz, pts 48000 is one second.
    enc->time_base = AVRational{1, rate};
    if (!ChooseChannelLayout(ACodec, AIn, AOptions, enc->ch_layout, AError))
        return nullptr;
    enc->sample_fmt = ChooseSampleFormat(ACodec, AIn.SampleFormat);
    const QString settings =
        QStringLiteral("-ar %1 -ac %2").arg(rate).arg(enc->ch_layout.nb_channels);
    if (!a->Open(AOptions, AOptions.AudioBitRate, settings, AError))
        return nullptr;
    // libavcodec fills in frame_size when the encoder is opened, so this must come after Open.
    a->FFrameSize = (ACodec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) ? 0 : enc->frame_size;
    // The size is per channel and just a starting point, as av_audio_fifo_write grows the FIFO
    // when needed. A frame size of 1024 gives max(1024, 4096) * 2 = 8192 samples.
    a->FFifo.reset(av_audio_fifo_alloc(enc->sample_fmt, enc->ch_layout.nb_channels,
                                       std::max(a->FFrameSize, VariableFrameSamples) * 2));
    if (!a->FFifo)
        throw std::bad_alloc();
    return a;
}

bool TAudioStreamEncoder::FormatChanged(const AVFrame* AFrame) const {
    // Channels are compared by count, so a frame with an unspecified layout does not force a new
    // setup each time, although Configure stored a default layout in its place.
    return !FConfigured || AFrame->format != FInFormat || AFrame->sample_rate != FInRate ||
           AFrame->ch_layout.nb_channels != FInLayout.nb_channels;
}

void TAudioStreamEncoder::Configure(const AVFrame* AFrame) {
    AVCodecContext* enc = FEnc.get();
    AVChannelLayout layout{};
    if (AFrame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&layout, AFrame->ch_layout.nb_channels);
    else
        av_channel_layout_copy(&layout, &AFrame->ch_layout);
    av_channel_layout_uninit(&FInLayout);
    FInLayout = layout;
    FInFormat = AVSampleFormat(AFrame->format);
    FInRate = AFrame->sample_rate;
    // All three must match for samples to bypass the resampler. Equal channel counts are not
    // enough, since a different layout may need channels reordered or mixed.
    FDirect = FInFormat == enc->sample_fmt && FInRate == enc->sample_rate &&
              av_channel_layout_compare(&FInLayout, &enc->ch_layout) == 0;
    FSwr.reset();
    if (!FDirect) {
        SwrContext* swr = nullptr;
        if (swr_alloc_set_opts2(&swr, &enc->ch_layout, enc->sample_fmt, enc->sample_rate,
                                &FInLayout, FInFormat, FInRate, 0, nullptr) < 0 ||
            swr_init(swr) < 0) {
            // FSwr does not own the context yet, so it is released by hand before the throw.
            // swr_free accepts the null left by a failed allocation.
            swr_free(&swr);
            throw std::runtime_error("Cannot convert the sound for the audio encoder");
        }
        FSwr.reset(swr);
    }
    FConfigured = true;
}

// ACount is per channel. Null data with a count of 0 makes the resampler give up the samples it
// still holds, which is how Flush calls it.
void TAudioStreamEncoder::ConvertIntoFifo(const uint8_t** AData, int ACount) {
    AVCodecContext* enc = FEnc.get();
    if (FDirect) {
        av_audio_fifo_write(FFifo.get(), reinterpret_cast<void**>(const_cast<uint8_t**>(AData)),
                            ACount);
        return;
    }
    // This is an upper bound that includes samples held back by the resampler. 1024 samples from
    // 44100 to 48000 Hz need room for about 1115, plus what is held.
    const int room = swr_get_out_samples(FSwr.get(), ACount);
    if (room <= 0)
        return;
    // The buffer is kept between calls and replaced just when a larger one is needed, so steady
    // input causes no repeated allocation.
    if (room > FConvertedCapacity) {
        if (FConverted) {
            av_freep(&FConverted[0]);
            av_freep(&FConverted);
        }
        if (av_samples_alloc_array_and_samples(&FConverted, nullptr, enc->ch_layout.nb_channels,
                                               room, enc->sample_fmt, 0) < 0)
            throw std::bad_alloc();
        FConvertedCapacity = room;
    }
    // The count returned, not room, says how much is valid. It can be 0 while the resampler is
    // still gathering input.
    const int n = swr_convert(FSwr.get(), FConverted, room, AData, ACount);
    if (n > 0)
        av_audio_fifo_write(FFifo.get(), reinterpret_cast<void**>(FConverted), n);
}

void TAudioStreamEncoder::Drain(bool AAtEnd) {
    AVCodecContext* enc = FEnc.get();
    const bool anySize = FFrameSize <= 0;
    const bool smallLast = enc->codec->capabilities &
                           (AV_CODEC_CAP_SMALL_LAST_FRAME | AV_CODEC_CAP_VARIABLE_FRAME_SIZE);
    const int want = anySize ? VariableFrameSamples : FFrameSize;
    while (!FMuxer.Failed()) {
        const int available = av_audio_fifo_size(FFifo.get());
        // With a frame size of 1024 and 2500 samples waiting, two frames go out and 452 samples
        // stay for the next call, unless this is the end.
        if (available <= 0 || (available < want && !AAtEnd))
            return;
        int count = std::min(available, want);
        // A negative FMaxPts means no limit. With a limit of 48000 and FNextPts at 47104, a count
        // of 1024 is cut to 896. The check before the cut also catches sound whose start already
        // lies at or past the limit.
        if (FMaxPts >= 0) {
            if (FNextPts >= FMaxPts) {
                FFinished = true;
                return;
            }
            count = int(std::min<int64_t>(count, FMaxPts - FNextPts));
        }
        TAvFramePtr frame(av_frame_alloc());
        frame->format = enc->sample_fmt;
        av_channel_layout_copy(&frame->ch_layout, &enc->ch_layout);
        frame->sample_rate = enc->sample_rate;
        // A short frame is stretched to full size just for encoders that cannot take a smaller
        // last one.
        frame->nb_samples = (count < want && !smallLast && !anySize) ? want : count;
        if (av_frame_get_buffer(frame.get(), 0) < 0)
            throw std::bad_alloc();
        // Silence fills the whole frame first and the read below overwrites the first count
        // samples, so the padding ends up behind the sound. Swapping the two would erase the
        // sound.
        if (frame->nb_samples > count)
            av_samples_set_silence(frame->extended_data, 0, frame->nb_samples,
                                   enc->ch_layout.nb_channels, enc->sample_fmt);
        av_audio_fifo_read(FFifo.get(), reinterpret_cast<void**>(frame->extended_data), count);
        frame->pts = FNextPts;
        // Padding is not counted, so FNextPts measures real FIFO samples and the comparison with
        // FMaxPts stays exact.
        FNextPts += count;
        Encode(frame.get());
        if (FMaxPts >= 0 && FNextPts >= FMaxPts) {
            FFinished = true;
            // What is left lies beyond the limit and must not be encoded.
            av_audio_fifo_reset(FFifo.get());
            return;
        }
    }
}

void TAudioStreamEncoder::Push(const TInputFrame& AFrame) {
    const AVFrame* f = AFrame.Frame;
    // Such a frame carries no sound, and a rate of 0 could not be used in the time conversions
    // below.
    if (f->nb_samples <= 0 || f->sample_rate <= 0)
        return;
    const int64_t t = AFrame.TimeUs - FStartUs;
    int skip = 0;
    if (t < 0) {
        // Drop the samples before the start, to the sample.
        const int64_t s = av_rescale(-t, f->sample_rate, 1000000);
        // At 48000 Hz a 1024-sample frame starting 10 ms early loses 480 samples and keeps 544.
        // One starting 30 ms early would lose 1440, so it is dropped whole, before it can set
        // FStarted or trigger Configure.
        if (s >= f->nb_samples)
            return;
        skip = int(s);
    }
    if (FormatChanged(f))
        Configure(f);
    // Just the first frame kept can move the start: sound beginning 0.5 s after the start time
    // gives FNextPts 24000 at 48000 Hz. The encoder's rate is used here because pts counts output
    // samples.
    if (!FStarted) {
        FStarted = true;
        if (t > 0)
            FNextPts = av_rescale(t, FEnc->sample_rate, 1000000);
    }
    const uint8_t* data[AV_NUM_DATA_POINTERS] = {};
    const bool planar = av_sample_fmt_is_planar(AVSampleFormat(f->format));
    const int planes = planar ? f->ch_layout.nb_channels : 1;
    // The offset is in bytes per plane. Skipping 480 samples of 16-bit stereo means 480 * 2 * 2 =
    // 1920 bytes when packed, but 960 in both planes when planar.
    const int offset = skip * av_get_bytes_per_sample(AVSampleFormat(f->format)) *
                       (planar ? 1 : f->ch_layout.nb_channels);
    // Keeps the loop below inside the fixed data array. Packed sound uses one plane whatever its
    // channel count, so this concerns planar sound.
    if (planes > AV_NUM_DATA_POINTERS)
        throw std::runtime_error("Too many audio channels");
    for (int i = 0; i < planes; ++i)
        data[i] = f->extended_data[i] + offset;
    ConvertIntoFifo(data, f->nb_samples - skip);
    Drain(false);
}

void TAudioStreamEncoder::Flush() {
    // The resampler's tail is real sound and has to enter the FIFO before any silence is appended.
    // FSwr is null when samples are passed through unconverted or none were pushed.
    if (FSwr)
        ConvertIntoFifo(nullptr, 0);
    // An encoder that keeps nothing back but primes its output (WMA) completes its last samples
    // only with the frame after them: without it they fade out where the sound should end.
    const AVCodecContext* enc = FEnc.get();
    // Encoders with the delay capability are left out because the null frame below makes them
    // release what they hold.
    if (FStarted && enc->initial_padding > 0 && !(enc->codec->capabilities & AV_CODEC_CAP_DELAY))
        AppendSilence(enc->initial_padding);
    Drain(true);
    if (!FMuxer.Failed())
        Encode(nullptr);
}

void TAudioStreamEncoder::AppendSilence(int ACount) {
    const AVCodecContext* enc = FEnc.get();
    uint8_t** silence = nullptr;
    if (av_samples_alloc_array_and_samples(&silence, nullptr, enc->ch_layout.nb_channels, ACount,
                                           enc->sample_fmt, 0) < 0)
        throw std::bad_alloc();
    // Silence is not zero bytes in all formats: unsigned 8-bit sound rests at the middle of its
    // range, so the library fills it in by format.
    av_samples_set_silence(silence, 0, ACount, enc->ch_layout.nb_channels, enc->sample_fmt);
    const int written = av_audio_fifo_write(FFifo.get(), reinterpret_cast<void**>(silence), ACount);
    av_freep(&silence[0]);
    av_freep(&silence);
    // Checked after both buffers are freed, so that the exception does not leak them.
    if (written < ACount)
        throw std::bad_alloc();
}
