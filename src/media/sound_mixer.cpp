/*
 * Sums several sound inputs into one float stream on a shared timeline counted in output samples.
 * Add converts a frame to the mixer's rate and layout and places it in that input's buffer by its
 * clock time; Take decides how far the mix may go, and Mix adds up the buffers to that point,
 * limits the peaks and discards what it used. FMixedUntil links them as the end of the finished
 * output and only moves forward. Nothing here locks, so calls must not overlap.
 */
#include "media/sound_mixer.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
}

namespace {
// Blocks that start or end within this many samples of where the last one ended carry on
// from it: the clock times are rounded to microseconds.
constexpr int64_t JoinSamples = 2;
// The limiter's gain comes back to 1 over about this long after a peak.
constexpr double ReleaseSeconds = 0.2;
// Mixed blocks hold at most this many samples.
constexpr int64_t BlockSamples = 4096;
} // namespace

// FRelease is the share of the gain's remaining distance to 1 that is recovered per sample: at
// 48000 Hz about 1/9600, so after 0.2 seconds some 37% of the distance is left.
TSoundMixer::TSoundMixer(int ARate, int AChannels, int AInputs)
    : FRate(ARate), FChannels(AChannels), FInputs(size_t(std::max(AInputs, 0))),
      FRelease(float(1.0 - std::exp(-1.0 / (ReleaseSeconds * std::max(ARate, 1))))) {
    av_channel_layout_default(&FLayout, AChannels);
    for (TInput& in : FInputs)
        in.Channels = AChannels;
}

TSoundMixer::~TSoundMixer() {
    av_channel_layout_uninit(&FLayout);
}

int64_t TSoundMixer::TInput::EndSample() const {
    return StartSample + (Channels > 0 ? int64_t(Samples.size()) / Channels : 0);
}

void TSoundMixer::Configure(TInput& AInput, const AVFrame& AFrame) {
    AVChannelLayout in{};
    if (AFrame.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&in, AFrame.ch_layout.nb_channels);
    else
        av_channel_layout_copy(&in, &AFrame.ch_layout);
    SwrContext* swr = nullptr;
    const int r =
        swr_alloc_set_opts2(&swr, &FLayout, AV_SAMPLE_FMT_FLT, FRate, &in,
                            AVSampleFormat(AFrame.format), AFrame.sample_rate, 0, nullptr);
    av_channel_layout_uninit(&in);
    if (r < 0 || swr_init(swr) < 0) {
        swr_free(&swr);
        throw std::runtime_error("Cannot convert the sound for mixing");
    }
    // The old converter is replaced only once the new one has initialised, so a throw above leaves
    // the input's state unchanged.
    AInput.Swr.reset(swr);
    AInput.InFormat = AFrame.format;
    AInput.InRate = AFrame.sample_rate;
    AInput.InChannels = AFrame.ch_layout.nb_channels;
}

void TSoundMixer::Add(int AInput, const AVFrame& AFrame, int64_t ATimeUs) {
    TInput& in = FInputs[size_t(AInput)];
    if (in.Ended || AFrame.nb_samples <= 0 || AFrame.sample_rate <= 0)
        return;
    if (!in.Swr || AFrame.format != in.InFormat || AFrame.sample_rate != in.InRate ||
        AFrame.ch_layout.nb_channels != in.InChannels)
        Configure(in, AFrame);
    // What the converter still holds comes out first: the output starts that much earlier.
    const int64_t held = swr_get_delay(in.Swr.get(), FRate);
    // At 48000 Hz, a frame at 1000000 us with 16 samples held starts at 48000 - 16 = 47984.
    const int64_t at = av_rescale(ATimeUs, FRate, 1000000) - held;
    const int room = swr_get_out_samples(in.Swr.get(), AFrame.nb_samples);
    if (room <= 0)
        return;
    FConverted.resize(size_t(room) * size_t(FChannels));
    uint8_t* out[1] = {reinterpret_cast<uint8_t*>(FConverted.data())};
    const int n = swr_convert(in.Swr.get(), out, room,
                              const_cast<const uint8_t**>(AFrame.extended_data), AFrame.nb_samples);
    if (n <= 0)
        return;
    int64_t skip = 0;
    const int64_t end = in.EndSample();
    // With end at 1000, a frame at 1002 is appended directly, one at 1003 first gets 3 samples of
    // silence, and one at 990 has its first 10 skipped.
    if (at > end + JoinSamples)
        in.Samples.resize(in.Samples.size() + size_t(at - end) * size_t(FChannels), 0.0f);
    else if (at < end - JoinSamples)
        skip = end - at; // overlaps what this input already has
    // Nothing is added for a span that is already mixed.
    skip += std::max<int64_t>(0, FMixedUntil - in.EndSample());
    if (skip >= n)
        return;
    in.Samples.insert(in.Samples.end(), FConverted.begin() + skip * FChannels,
                      FConverted.begin() + int64_t(n) * FChannels);
}

// What the input has buffered is still mixed, but it no longer holds Take back, and later frames
// for it are ignored.
void TSoundMixer::EndInput(int AInput) {
    FInputs[size_t(AInput)].Ended = true;
}

// An open input may still add sound after its end, so the mix stops at the shortest open one. With
// open inputs ending at 3000 and 5000 and an ended one at 8000 it stops at 3000; AAll, or having
// no open input, takes it to the furthest end.
void TSoundMixer::Take(std::vector<TBlock>& AOut, bool AAll) {
    int64_t any = FMixedUntil, open = INT64_MAX;
    for (const TInput& in : FInputs) {
        any = std::max(any, in.EndSample());
        if (!in.Ended)
            open = std::min(open, in.EndSample());
    }
    Mix(AAll || open == INT64_MAX ? any : open, AOut);
}

void TSoundMixer::Mix(int64_t AUntil, std::vector<TBlock>& AOut) {
    while (FMixedUntil < AUntil) {
        const int count = int(std::min(AUntil - FMixedUntil, BlockSamples));
        TAvFramePtr frame(av_frame_alloc());
        if (!frame)
            throw std::bad_alloc();
        frame->format = AV_SAMPLE_FMT_FLT;
        frame->sample_rate = FRate;
        av_channel_layout_copy(&frame->ch_layout, &FLayout);
        frame->nb_samples = count;
        if (av_frame_get_buffer(frame.get(), 0) < 0)
            throw std::bad_alloc();
        float* out = reinterpret_cast<float*>(frame->data[0]);
        std::fill(out, out + int64_t(count) * FChannels, 0.0f);
        for (TInput& in : FInputs) {
            const int64_t from = std::max(FMixedUntil, in.StartSample);
            const int64_t to = std::min(FMixedUntil + count, in.EndSample());
            for (int64_t s = from; s < to; ++s) {
                const float* src = in.Samples.data() + (s - in.StartSample) * FChannels;
                float* dst = out + (s - FMixedUntil) * FChannels;
                for (int c = 0; c < FChannels; ++c)
                    dst[c] += src[c];
            }
        }
        // The limiter: one gain for all channels, down at once to keep a peak at LimitLevel,
        // back up slowly.
        for (int i = 0; i < count; ++i) {
            float* sample = out + int64_t(i) * FChannels;
            float peak = 0;
            for (int c = 0; c < FChannels; ++c)
                peak = std::max(peak, std::fabs(sample[c]));
            float gain = FGain;
            if (peak * gain > LimitLevel)
                gain = LimitLevel / peak;
            if (gain < 1.0f)
                for (int c = 0; c < FChannels; ++c)
                    sample[c] *= gain;
            // The gain carries over between blocks. A peak of twice LimitLevel takes it from 1 to
            // 0.5, and the next sample starts from 0.5 + 0.5 * FRelease.
            FGain = gain + (1.0f - gain) * FRelease;
        }
        TBlock block;
        block.TimeUs = av_rescale(FMixedUntil, 1000000, FRate);
        // Both ends are rounded from sample counts, so blocks meet exactly and rounding does not
        // add up: at 44100 Hz the first full blocks last 92880, 92880 and 92879 us.
        block.DurationUs = av_rescale(FMixedUntil + count, 1000000, FRate) - block.TimeUs;
        block.Frame = std::move(frame);
        FMixedUntil += count;
        AOut.push_back(std::move(block));
    }
    // What is mixed is no longer kept.
    for (TInput& in : FInputs) {
        // An input holding samples 0 to 6000 after a mix to 4096 keeps 1904, and StartSample moves
        // to 4096 to match.
        const int64_t drop = std::min(FMixedUntil, in.EndSample()) - in.StartSample;
        if (drop > 0) {
            in.Samples.erase(in.Samples.begin(), in.Samples.begin() + drop * FChannels);
            in.StartSample += drop;
        }
    }
}
