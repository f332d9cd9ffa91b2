/*
 * Lays captured blocks on a timeline that starts at FOriginUs and grows with the samples handed
 * on. Push works out when a block began, cuts what SkipBefore excludes and compares the rest with
 * TimelineEndUs; the difference is dropped, filled with silence or averaged into FOffsetUs, which
 * SetCompensation turns into a slight stretch. Convert makes the output frames and advances
 * FOutSamples. Init must have succeeded before Push or TimelineEndUs, which use FSwr unchecked.
 */
#include "media/audio_clock_aligner.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
}

namespace {
// Arrival times jitter by a few milliseconds; the difference is averaged over this long.
constexpr double SmoothingSeconds = 0.5;
// A difference is worked off over about this long (within MaxStretch).
constexpr double CorrectionSeconds = 2.0;
// Silence is made in pieces of this many samples at most.
constexpr int SilencePiece = 4096;
} // namespace

TAudioClockAligner::TAudioClockAligner(AVSampleFormat AFormat, int ARate, int AChannels)
    : FFormat(AFormat), FRate(ARate), FChannels(AChannels) {
    av_channel_layout_default(&FLayout, AChannels);
}

TAudioClockAligner::~TAudioClockAligner() {
    av_channel_layout_uninit(&FLayout);
}

bool TAudioClockAligner::Init(QString& AError) {
    SwrContext* swr = nullptr;
    if (FRate <= 0 || FChannels <= 0 ||
        swr_alloc_set_opts2(&swr, &FLayout, FFormat, FRate, &FLayout, FFormat, FRate, 0, nullptr) <
            0) {
        AError = QStringLiteral("Cannot set up the sound clock alignment");
        return false;
    }
    // Resampling at the same rate, so that compensation can stretch the sound from the start.
    av_opt_set_int(swr, "flags", SWR_FLAG_RESAMPLE, 0);
    if (swr_init(swr) < 0) {
        swr_free(&swr);
        AError = QStringLiteral("Cannot set up the sound clock alignment");
        return false;
    }
    FSwr.reset(swr);
    return true;
}

int64_t TAudioClockAligner::SamplesToUs(int64_t ACount) const {
    return av_rescale(ACount, 1000000, FRate);
}

int64_t TAudioClockAligner::TimelineEndUs() const {
    // Samples still inside the resampler count as well; they come out with later blocks and would
    // otherwise look like a gap.
    return FOriginUs + SamplesToUs(FOutSamples + swr_get_delay(FSwr.get(), FRate));
}

void TAudioClockAligner::SkipBefore(int64_t AClockUs) {
    FSkipBeforeUs = std::max(FSkipBeforeUs, AClockUs);
}

void TAudioClockAligner::SetCompensation() {
    // Ahead of the clock: fewer samples out; behind: more. Set again with every block, over
    // one second of samples, so it always follows the latest estimate.
    const double ratio = std::clamp(-FOffsetUs / 1e6 / CorrectionSeconds, -MaxStretch, MaxStretch);
    const int distance = FRate;
    swr_set_compensation(FSwr.get(), int(std::lround(ratio * distance)), distance);
}

void TAudioClockAligner::Push(const uint8_t* const* AData, int ACount, int64_t AEndUs,
                              std::vector<TBlock>& AOut) {
    if (ACount <= 0)
        return;
    const int64_t startUs = AEndUs - SamplesToUs(ACount);
    int64_t skip = 0;
    if (startUs < FSkipBeforeUs) {
        // Rounded up, so that no sample from before the limit slips through.
        skip = av_rescale_rnd(FSkipBeforeUs - startUs, FRate, 1000000, AV_ROUND_UP);
        if (skip >= ACount)
            return;
    }
    const int64_t firstUs = startUs + SamplesToUs(skip);
    if (!FStarted) {
        FStarted = true;
        // The first block sets the origin, so a late start is not filled with silence.
        FOriginUs = firstUs;
    } else {
        // Positive when the block overlaps sound already handed on, negative when there is a gap.
        const int64_t difference = TimelineEndUs() - firstUs;
        if (difference > 0 && firstUs < FStandInUntilUs) {
            skip += av_rescale(std::min(difference, FStandInUntilUs - firstUs), FRate, 1000000);
            if (skip >= ACount)
                return;
        } else if (difference > HardLimitUs) {
            skip += av_rescale(difference, FRate, 1000000);
            // The jump is mended in full, so the old average must not go on stretching the sound.
            FOffsetUs = 0;
            SetCompensation();
            if (skip >= ACount)
                return;
        } else if (difference < -HardLimitUs) {
            ConvertSilence(av_rescale(-difference, FRate, 1000000), AOut);
            FOffsetUs = 0;
            SetCompensation();
        } else {
            const double seconds = double(ACount - skip) / FRate;
            // Weighted by length: a 10 ms block moves the average by 0.02 of the way, and one of
            // 0.5 s or more replaces it.
            FOffsetUs += std::min(1.0, seconds / SmoothingSeconds) * (difference - FOffsetUs);
            SetCompensation();
        }
    }
    const bool planar = av_sample_fmt_is_planar(FFormat);
    const int planes = planar ? FChannels : 1;
    // Planar data has a plane per channel; packed data interleaves all channels in one. Skipping
    // 100 samples of 16-bit stereo is 200 bytes in each plane or 400 packed.
    const int64_t offset = skip * av_get_bytes_per_sample(FFormat) * (planar ? 1 : FChannels);
    std::vector<const uint8_t*> data(static_cast<size_t>(planes));
    for (int i = 0; i < planes; ++i)
        data[size_t(i)] = AData[i] + offset;
    Convert(data.data(), int(ACount - skip), AOut);
}

void TAudioClockAligner::PushStandIn(int ACount, int64_t AEndUs, std::vector<TBlock>& AOut) {
    if (ACount <= 0)
        return;
    uint8_t** silence = nullptr;
    if (av_samples_alloc_array_and_samples(&silence, nullptr, FChannels, ACount, FFormat, 0) < 0)
        throw std::bad_alloc();
    av_samples_set_silence(silence, 0, ACount, FChannels, FFormat);
    Push(silence, ACount, AEndUs, AOut);
    av_freep(&silence[0]);
    av_freep(&silence);
    // Read after Push, so it is where the silence really ended on the timeline.
    FStandInUntilUs = TimelineEndUs();
}

void TAudioClockAligner::Convert(const uint8_t* const* AData, int ACount,
                                 std::vector<TBlock>& AOut) {
    // An upper bound that includes held samples; the frame is allocated for it and then cut to
    // what was really converted.
    const int room = swr_get_out_samples(FSwr.get(), ACount);
    if (room <= 0)
        return;
    TAvFramePtr frame(av_frame_alloc());
    frame->format = FFormat;
    frame->sample_rate = FRate;
    av_channel_layout_copy(&frame->ch_layout, &FLayout);
    frame->nb_samples = room;
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        throw std::bad_alloc();
    const int done = swr_convert(FSwr.get(), frame->extended_data, room,
                                 const_cast<const uint8_t**>(AData), ACount);
    // The resampler may keep all its input for now, and then there is no block to hand on.
    if (done <= 0)
        return;
    frame->nb_samples = done;
    TBlock block;
    // Taken before FOutSamples grows, as it is the time of the frame's first sample.
    block.TimeUs = FOriginUs + SamplesToUs(FOutSamples);
    block.Frame = std::move(frame);
    FOutSamples += done;
    AOut.push_back(std::move(block));
}

void TAudioClockAligner::ConvertSilence(int64_t ACount, std::vector<TBlock>& AOut) {
    uint8_t** silence = nullptr;
    if (av_samples_alloc_array_and_samples(&silence, nullptr, FChannels, SilencePiece, FFormat, 0) <
        0)
        throw std::bad_alloc();
    av_samples_set_silence(silence, 0, SilencePiece, FChannels, FFormat);
    // 12000 samples go through as 4096, 4096 and 3808.
    while (ACount > 0) {
        const int n = int(std::min<int64_t>(ACount, SilencePiece));
        Convert(silence, n, AOut);
        ACount -= n;
    }
    // The first pointer owns the sample memory of all planes, so it is freed before the pointer
    // array.
    av_freep(&silence[0]);
    av_freep(&silence);
}
