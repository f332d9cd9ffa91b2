#include "media/audio_clock_aligner.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

constexpr int Rate = 48000;
constexpr int Block = 480; // 10 ms, as the sound server delivers them

// A simulated sound device: stereo s16 samples of a 1 kHz tone, taken at its own (slightly
// wrong) rate, delivered in blocks whose arrival on the clock jitters by a few milliseconds.
class TSimulatedDevice {
public:
    explicit TSimulatedDevice(double ASpeed) : FSpeed(ASpeed) {}

    // The next block; its end time on the clock.
    int64_t Next(std::vector<int16_t>& ASamples) {
        ASamples.resize(size_t(Block) * 2);
        for (int i = 0; i < Block; ++i, ++FIndex) {
            const double t = double(FIndex) / (Rate * FSpeed); // real time of this sample
            const auto v = int16_t(std::lround(8000 * std::sin(2 * M_PI * 1000 * t)));
            ASamples[size_t(i) * 2] = ASamples[size_t(i) * 2 + 1] = v;
        }
        FJitter = FJitter * 1103515245u + 12345u;
        const int64_t jitterUs = int64_t(FJitter >> 16) % 6000 - 3000;
        return int64_t(double(FIndex) / (Rate * FSpeed) * 1e6) + FLostUs + jitterUs;
    }
    // The device stops delivering for a while (its samples of that time are lost).
    void Lose(int64_t AUs) { FLostUs += AUs; }
    int64_t NowUs() const { return int64_t(double(FIndex) / (Rate * FSpeed) * 1e6) + FLostUs; }

private:
    double FSpeed;
    int64_t FIndex = 0;
    int64_t FLostUs = 0;
    uint32_t FJitter = 1;
};

struct TResult {
    int64_t WorstOffsetUs = 0; // after the first seconds
    int64_t FinalOffsetUs = 0; // sound handed on minus the clock, at the end
    double Frequency = 0;      // of the sound handed on, over its last minute
};

// Runs a device of that speed for ASeconds of clock time through an aligner, or, with
// AAlign false, hands its samples on unchanged (what a recorder without alignment does).
TResult RunDevice(double ASpeed, int ASeconds, bool AAlign = true) {
    TAudioClockAligner aligner(AV_SAMPLE_FMT_S16, Rate, 2);
    QString error;
    EXPECT_TRUE(aligner.Init(error)) << error.toStdString();
    TSimulatedDevice device(ASpeed);
    std::vector<int16_t> in;
    std::vector<TAudioClockAligner::TBlock> out;
    std::vector<int16_t> tail; // the last minute handed on, left channel
    const size_t tailSize = size_t(Rate) * 60;
    int64_t handedOn = 0, firstUs = -1;
    TResult result;
    while (device.NowUs() < int64_t(ASeconds) * 1000000) {
        const int64_t endUs = device.Next(in);
        out.clear();
        if (AAlign) {
            const uint8_t* data[1] = {reinterpret_cast<const uint8_t*>(in.data())};
            aligner.Push(data, Block, endUs, out);
        }
        int64_t added = 0;
        auto keep = [&](const int16_t* ASamples, int ACount) {
            for (int i = 0; i < ACount; ++i) {
                tail.push_back(ASamples[size_t(i) * 2]);
            }
            added += ACount;
        };
        if (AAlign) {
            for (const auto& b : out) {
                if (firstUs < 0)
                    firstUs = b.TimeUs;
                keep(reinterpret_cast<const int16_t*>(b.Frame->data[0]), b.Frame->nb_samples);
            }
        } else {
            if (firstUs < 0)
                firstUs = std::max<int64_t>(0, endUs - Block * 1000000LL / Rate);
            keep(in.data(), Block);
        }
        if (tail.size() > tailSize * 2)
            tail.erase(tail.begin(), tail.end() - tailSize);
        handedOn += added;
        const int64_t offset = firstUs + handedOn * 1000000 / Rate - device.NowUs();
        if (device.NowUs() > 10000000)
            result.WorstOffsetUs = std::max(result.WorstOffsetUs, std::abs(offset));
        result.FinalOffsetUs = offset;
    }
    if (tail.size() > tailSize)
        tail.erase(tail.begin(), tail.end() - tailSize);
    int crossings = 0;
    for (size_t i = 1; i < tail.size(); ++i)
        if ((tail[i - 1] < 0) != (tail[i] < 0))
            ++crossings;
    result.Frequency = crossings / 2.0 / (double(tail.size()) / Rate);
    return result;
}

// An aligner in stereo at Rate after one second of steady 10 ms blocks of a constant level.
struct TSteadySecond {
    TAudioClockAligner Aligner{AV_SAMPLE_FMT_S16, Rate, 2};
    std::vector<int16_t> Samples = std::vector<int16_t>(size_t(Block) * 2, 1000);
    const uint8_t* Data[1] = {reinterpret_cast<const uint8_t*>(Samples.data())};
    std::vector<TAudioClockAligner::TBlock> Out;
    int64_t EndUs = 0;

    bool Run() {
        QString error;
        if (!Aligner.Init(error))
            return false;
        for (int i = 0; i < 100; ++i)
            Aligner.Push(Data, Block, EndUs += 10000, Out);
        return true;
    }
};

} // namespace

// Devices that run fast or slow stay within 40 ms of the clock however long the recording
// runs, and their tone comes out at its true pitch.
TEST(AudioClockAligner, FollowsTheClockWhateverTheDeviceSpeed) {
    const struct {
        double Speed;
        const char* What;
    } cases[] = {
        {1.0, "exact"},        {1.001, "0.1 % fast"}, {0.999, "0.1 % slow"},
        {1.005, "0.5 % fast"}, {0.995, "0.5 % slow"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const TResult r = RunDevice(c.Speed, 300);
        EXPECT_LT(r.WorstOffsetUs, 40000);
        EXPECT_LT(std::abs(r.FinalOffsetUs), 40000);
        EXPECT_NEAR(r.Frequency, 1000.0, 1.0);
    }
}

// The fault the alignment prevents: without it, a device 0.5 % fast is 1.5 s ahead of the
// pictures after five minutes and its tone is off pitch.
TEST(AudioClockAligner, WithoutAlignmentADriftingDeviceRunsAway) {
    const TResult r = RunDevice(1.005, 300, false);
    EXPECT_GT(r.FinalOffsetUs, 1000000);
    EXPECT_NEAR(r.Frequency, 1000.0 / 1.005, 1.0);
}

// Sound the device lost is filled with silence, so what follows stays on time; sound that
// arrives twice (or too early) is dropped.
TEST(AudioClockAligner, FillsGapsAndDropsOverlap) {
    TSteadySecond steady;
    ASSERT_TRUE(steady.Run());
    TAudioClockAligner& aligner = steady.Aligner;
    const uint8_t* const* data = steady.Data;
    std::vector<TAudioClockAligner::TBlock>& out = steady.Out;
    int64_t& endUs = steady.EndUs;
    EXPECT_NEAR(aligner.TimelineEndUs(), 1000000, 2000);

    // 300 ms lost: the next block is stamped at 1.31 s and silence fills the gap.
    out.clear();
    aligner.Push(data, Block, endUs += 310000, out);
    EXPECT_NEAR(aligner.TimelineEndUs(), endUs, 2000);
    int silent = 0, total = 0;
    for (const auto& b : out) {
        const auto* s = reinterpret_cast<const int16_t*>(b.Frame->data[0]);
        for (int i = 0; i < b.Frame->nb_samples; ++i, ++total)
            silent += s[size_t(i) * 2] == 0;
    }
    EXPECT_NEAR(total, Rate * 310 / 1000, 100);
    EXPECT_NEAR(silent, Rate * 300 / 1000, 100);

    // A block that claims to end 300 ms before what was already handed on adds nothing.
    out.clear();
    aligner.Push(data, Block, endUs - 300000, out);
    EXPECT_TRUE(out.empty());
    EXPECT_NEAR(aligner.TimelineEndUs(), endUs, 2000);
}

// Silence stood in for sound that was late; when that sound comes after all, what overlaps
// the silence is dropped at once, so the sound that follows is in place at once too, not
// squeezed in over seconds (60 ms is within the limit that is otherwise worked off slowly).
TEST(AudioClockAligner, LateSoundAfterStandInSilenceIsCutToFit) {
    TSteadySecond steady;
    ASSERT_TRUE(steady.Run());
    TAudioClockAligner& aligner = steady.Aligner;
    const uint8_t* const* data = steady.Data;
    std::vector<TAudioClockAligner::TBlock>& out = steady.Out;
    int64_t& endUs = steady.EndUs;
    aligner.PushStandIn(Rate * 60 / 1000, 1060000, out);
    int64_t worst = 0;
    for (int i = 0; i < 50; ++i) {
        aligner.Push(data, Block, endUs += 10000, out);
        worst =
            std::max(worst, std::abs(aligner.TimelineEndUs() - std::max(endUs, int64_t{1060000})));
    }
    EXPECT_LT(worst, 2000);
    EXPECT_LT(std::abs(aligner.OffsetUs()), 2000);
}

// Sound captured before the recording's start or before a skip time (a pause) is not
// handed on.
TEST(AudioClockAligner, DropsSoundBeforeStartAndSkipTime) {
    TAudioClockAligner aligner(AV_SAMPLE_FMT_S16, Rate, 2);
    QString error;
    ASSERT_TRUE(aligner.Init(error));
    std::vector<int16_t> block(size_t(Rate) / 10 * 2, 1000); // 100 ms
    const uint8_t* data[1] = {reinterpret_cast<const uint8_t*>(block.data())};
    std::vector<TAudioClockAligner::TBlock> out;

    aligner.Push(data, Rate / 10, 40000, out); // 60 ms of it before the start
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.front().TimeUs, 0);
    EXPECT_NEAR(aligner.TimelineEndUs(), 40000, 1000);

    aligner.Push(data, Rate / 10, 140000, out);
    aligner.SkipBefore(200000);
    out.clear();
    aligner.Push(data, Rate / 10, 160000, out); // all before the skip time
    EXPECT_TRUE(out.empty());
    aligner.Push(data, Rate / 10, 230000, out); // its last 30 ms count
    int handed = 0;
    for (const auto& b : out)
        handed += b.Frame->nb_samples;
    EXPECT_NEAR(handed, Rate * 30 / 1000, 100);
}
