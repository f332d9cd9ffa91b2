#include "media/sound_mixer.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace {

constexpr int Rate = 44100;

// A stereo block of a sine (amplitude 0..1 of full scale) as an input delivers it, from its
// ATimeUs on, at ARate in AFormat (s16 or flt).
TAvFramePtr SineBlock(double AFrequency, double AAmplitude, int ARate, AVSampleFormat AFormat,
                      int64_t ATimeUs, int ACount) {
    TAvFramePtr f(av_frame_alloc());
    f->format = AFormat;
    f->sample_rate = ARate;
    av_channel_layout_default(&f->ch_layout, 2);
    f->nb_samples = ACount;
    EXPECT_EQ(av_frame_get_buffer(f.get(), 0), 0);
    const int64_t first = av_rescale(ATimeUs, ARate, 1000000);
    for (int i = 0; i < ACount; ++i) {
        const double v = AAmplitude * std::sin(2 * M_PI * AFrequency * double(first + i) / ARate);
        for (int c = 0; c < 2; ++c) {
            if (AFormat == AV_SAMPLE_FMT_S16)
                reinterpret_cast<int16_t*>(f->data[0])[i * 2 + c] =
                    int16_t(std::lround(std::clamp(v, -1.0, 32767.0 / 32768) * 32768));
            else
                reinterpret_cast<float*>(f->data[0])[i * 2 + c] = float(v);
        }
    }
    return f;
}

struct TInputSpec {
    double Frequency;
    double Amplitude;
    int Rate;
    AVSampleFormat Format;
    int64_t StartUs; // its first sound
};

// Feeds the inputs in 10 ms blocks, in turns, for ASeconds; the left channel of the mix from
// clock time 0, and whether the mixed blocks followed on from each other.
std::vector<float> Mix(TSoundMixer& AMixer, const std::vector<TInputSpec>& AInputs, double ASeconds,
                       bool* AContiguous = nullptr) {
    std::vector<float> left;
    std::vector<TSoundMixer::TBlock> blocks;
    bool contiguous = true;
    int64_t expectUs = 0;
    auto collect = [&] {
        for (const auto& b : blocks) {
            contiguous = contiguous && std::llabs(b.TimeUs - expectUs) <= 1;
            expectUs = b.TimeUs + b.DurationUs;
            const float* s = reinterpret_cast<const float*>(b.Frame->data[0]);
            for (int i = 0; i < b.Frame->nb_samples; ++i)
                left.push_back(s[i * AMixer.Channels()]);
        }
        blocks.clear();
    };
    for (int64_t t = 0; t < int64_t(ASeconds * 1e6); t += 10000) {
        for (size_t i = 0; i < AInputs.size(); ++i) {
            const TInputSpec& in = AInputs[i];
            if (t < in.StartUs)
                continue;
            const int count = in.Rate / 100;
            AMixer.Add(int(i), *SineBlock(in.Frequency, in.Amplitude, in.Rate, in.Format, t, count),
                       t);
        }
        AMixer.Take(blocks);
        collect();
    }
    AMixer.Take(blocks, true);
    collect();
    if (AContiguous)
        *AContiguous = contiguous;
    return left;
}

// The amplitude of AFrequency in samples [AFrom, ATo) (Goertzel), as a share of full scale.
double Amplitude(const std::vector<float>& ASamples, double AFrequency, size_t AFrom, size_t ATo) {
    const double w = 2 * M_PI * AFrequency / Rate;
    double s1 = 0, s2 = 0;
    for (size_t i = AFrom; i < ATo; ++i) {
        const double s = ASamples[i] + 2 * std::cos(w) * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    const double power = s1 * s1 + s2 * s2 - 2 * std::cos(w) * s1 * s2;
    return 2 * std::sqrt(power) / double(ATo - AFrom);
}

double Db(double ARatio) {
    return 20 * std::log10(ARatio);
}

} // namespace

// Two inputs, a 440 Hz "voice" and a 1 kHz "system sound", come out summed at their own
// levels, also when one of them comes in another sample format or at another rate.
TEST(SoundMixer, BothInputsKeepTheirLevels) {
    const struct {
        const char* What;
        TInputSpec Second;
    } cases[] = {
        {"same format", {1000, 0.25, Rate, AV_SAMPLE_FMT_S16, 0}},
        {"float", {1000, 0.25, Rate, AV_SAMPLE_FMT_FLT, 0}},
        {"48 kHz", {1000, 0.25, 48000, AV_SAMPLE_FMT_S16, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TSoundMixer mixer(Rate, 2, 2);
        bool contiguous = false;
        const auto out =
            Mix(mixer, {{440, 0.5, Rate, AV_SAMPLE_FMT_S16, 0}, c.Second}, 2.0, &contiguous);
        EXPECT_TRUE(contiguous);
        ASSERT_GE(out.size(), size_t(Rate * 2 - 100));
        const size_t from = Rate / 2, to = Rate / 2 + Rate; // a second of whole periods
        EXPECT_NEAR(Db(Amplitude(out, 440, from, to) / 0.5), 0, 0.1);
        EXPECT_NEAR(Db(Amplitude(out, 1000, from, to) / 0.25), 0, 0.1);
    }
}

// Two inputs at full scale, in phase, sum to twice full scale: the limiter keeps every sample
// under full scale and of the input's sign (no wrap-around), and once the peaks are gone the
// level comes back.
TEST(SoundMixer, FullScaleSumsAreLimitedNeverWrapped) {
    TSoundMixer mixer(Rate, 2, 2);
    const std::vector<TInputSpec> loud = {{440, 1.0, Rate, AV_SAMPLE_FMT_S16, 0},
                                          {440, 1.0, Rate, AV_SAMPLE_FMT_FLT, 0}};
    const auto out = Mix(mixer, loud, 1.0);
    ASSERT_GE(out.size(), size_t(Rate - 100));
    float peak = 0;
    int wrongSign = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        peak = std::max(peak, std::fabs(out[i]));
        const double in = std::sin(2 * M_PI * 440 * double(i) / Rate);
        wrongSign += std::fabs(in) > 0.05 && (in > 0) != (out[i] > 0);
    }
    EXPECT_LE(peak, TSoundMixer::LimitLevel + 1e-6f);
    EXPECT_GT(peak, 0.9f); // limited, not attenuated to nothing
    EXPECT_EQ(wrongSign, 0);

    TSoundMixer after(Rate, 2, 2);
    std::vector<TSoundMixer::TBlock> blocks;
    const auto quietAfterLoud = [&] {
        std::vector<float> left;
        for (int64_t t = 0; t < 2000000; t += 10000) {
            const double amplitude = t < 500000 ? 1.0 : 0.1;
            for (int i = 0; i < 2; ++i)
                after.Add(i, *SineBlock(440, amplitude, Rate, AV_SAMPLE_FMT_S16, t, Rate / 100), t);
            after.Take(blocks);
            for (const auto& b : blocks)
                for (int i = 0; i < b.Frame->nb_samples; ++i)
                    left.push_back(reinterpret_cast<const float*>(b.Frame->data[0])[i * 2]);
            blocks.clear();
        }
        return left;
    }();
    EXPECT_NEAR(Db(Amplitude(quietAfterLoud, 440, Rate * 3 / 2, Rate * 2 - 100) / 0.2), 0, 0.2);
}

// An input that starts late is silent until then; one that ends no longer holds the mix up:
// what the other brings is handed on at once, without a gap.
TEST(SoundMixer, LateAndEndedInputs) {
    TSoundMixer mixer(Rate, 2, 2);
    std::vector<TSoundMixer::TBlock> blocks;
    mixer.Add(0, *SineBlock(440, 0.5, Rate, AV_SAMPLE_FMT_S16, 0, Rate / 10), 0);
    mixer.Take(blocks);
    EXPECT_TRUE(blocks.empty()) << "the other input has brought nothing yet";
    mixer.Add(1, *SineBlock(1000, 0.5, Rate, AV_SAMPLE_FMT_S16, 50000, Rate / 20), 50000);
    mixer.Take(blocks);
    int64_t mixed = 0;
    for (const auto& b : blocks)
        mixed += b.Frame->nb_samples;
    EXPECT_EQ(mixed, Rate / 10);
    std::vector<float> left;
    for (const auto& b : blocks)
        for (int i = 0; i < b.Frame->nb_samples; ++i)
            left.push_back(reinterpret_cast<const float*>(b.Frame->data[0])[i * 2]);
    EXPECT_NEAR(Amplitude(left, 1000, 0, Rate / 20), 0, 0.01) << "silent before it starts";
    EXPECT_NEAR(Amplitude(left, 1000, Rate / 20, Rate / 10), 0.5, 0.02);

    blocks.clear();
    mixer.Add(0, *SineBlock(440, 0.5, Rate, AV_SAMPLE_FMT_S16, 100000, Rate / 10), 100000);
    mixer.Take(blocks);
    EXPECT_TRUE(blocks.empty());
    mixer.EndInput(1);
    mixer.Take(blocks);
    ASSERT_FALSE(blocks.empty());
    EXPECT_EQ(blocks.front().TimeUs, 100000);
    mixed = 0;
    for (const auto& b : blocks)
        mixed += b.Frame->nb_samples;
    EXPECT_EQ(mixed, Rate / 10);
    // Sound for a span already handed on is dropped.
    blocks.clear();
    mixer.Add(0, *SineBlock(440, 0.5, Rate, AV_SAMPLE_FMT_S16, 150000, Rate / 10), 150000);
    mixer.Take(blocks);
    ASSERT_FALSE(blocks.empty());
    EXPECT_EQ(blocks.front().TimeUs, 200000);
}
