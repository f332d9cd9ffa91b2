#include "media/audio_clock_aligner.h"
#include "media/sound_capture_times.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

// A sound stream that ran before it was read, and a machine that holds it up, do not move the
// sound off the clock: what the capture thread hands on (capture times through the aligner) is
// placed where it was captured from the first sample on, and a stall mid-recording leaves no
// jump.

namespace {

constexpr int CaptureRate = 44100;
constexpr int CaptureBlock = 441; // 10 ms
constexpr int64_t BlockUs = 10000;
// The recording starts this long after the stream began capturing.
constexpr int64_t RecordingStartUs = 250000;
// From here on the device hears a loud, steady sound; silence before.
constexpr int64_t LoudFromUs = 283000;

struct TDelivery {
    int64_t FirstBlock, Blocks; // of the device's 10 ms blocks
    int64_t ArrivalUs;
};

// When the last sample of block ABlock is ready to be read: 2 to 8 ms after its capture.
int64_t ReadyUs(int64_t ABlock) {
    const uint32_t random = uint32_t(ABlock) * 2654435761u;
    return (ABlock + 1) * BlockUs + 2000 + int64_t(random >> 16) % 6000;
}

// When the blocks of 3 s of sound arrive: as soon as they are ready, except that reading
// starts only at AFirstReadUs, when the backlog comes in uneven pieces of 1 to 7 blocks, 1 to
// 4 ms apart; and, with AStallUs > 0, that nothing arrives for that long from 1.5 s on, then
// all that was held up at once.
std::vector<TDelivery> Deliveries(int64_t AFirstReadUs, int64_t AStallUs) {
    std::vector<TDelivery> out;
    uint32_t random = 11;
    const int64_t stallFrom = 1500000, stallTo = stallFrom + AStallUs;
    int64_t block = 0, lastUs = 0;
    while (block * BlockUs < 3000000) {
        random = random * 1103515245u + 12345u;
        int64_t arrival = std::max(ReadyUs(block), lastUs), most = 1;
        if (ReadyUs(block) < AFirstReadUs) {
            arrival = std::max(AFirstReadUs, lastUs + 1000 + int64_t(random >> 8) % 3000);
            most = 1 + int64_t(random >> 20) % 7;
        } else if (arrival > stallFrom && arrival < stallTo) {
            arrival = stallTo;
            most = AStallUs / BlockUs + 1;
        }
        int64_t blocks = 1;
        while (blocks < most && ReadyUs(block + blocks) <= arrival)
            ++blocks;
        out.push_back({block, blocks, arrival});
        block += blocks;
        lastUs = arrival;
    }
    return out;
}

struct TCaptureResult {
    int64_t WorstPlacementUs = 0; // sound handed on against where it was captured, worst
    int64_t LoudAtUs = -1;        // where the loud sound starts in what was handed on
};

TCaptureResult CaptureAndAlign(const std::vector<TDelivery>& ADeliveries) {
    TSoundCaptureTimes times(CaptureRate, int(sizeof(int16_t)));
    TAudioClockAligner aligner(AV_SAMPLE_FMT_S16, CaptureRate, 1);
    QString error;
    EXPECT_TRUE(aligner.Init(error)) << error.toStdString();
    TCaptureResult result;
    std::vector<int16_t> samples;
    std::vector<TAudioClockAligner::TBlock> out;
    for (const TDelivery& d : ADeliveries) {
        samples.resize(size_t(d.Blocks * CaptureBlock));
        for (size_t i = 0; i < samples.size(); ++i) {
            const int64_t capturedUs =
                (d.FirstBlock * CaptureBlock + int64_t(i)) * 1000000 / CaptureRate;
            samples[i] = capturedUs >= LoudFromUs ? 10000 : 0;
        }
        const auto* data = reinterpret_cast<const uint8_t*>(samples.data());
        for (const auto& block : times.Arrived(data, int(samples.size()), d.ArrivalUs)) {
            out.clear();
            // The recording clock runs from RecordingStartUs on the arrival clock.
            const int64_t endUs = block.CapturedEndUs - RecordingStartUs;
            aligner.Push(&block.Data, block.Count, endUs, out);
            if (aligner.Started())
                result.WorstPlacementUs =
                    std::max(result.WorstPlacementUs, std::abs(aligner.TimelineEndUs() - endUs));
            for (const auto& o : out) {
                const auto* s = reinterpret_cast<const int16_t*>(o.Frame->data[0]);
                for (int i = 0; i < o.Frame->nb_samples && result.LoudAtUs < 0; ++i)
                    if (s[i] >= 5000)
                        result.LoudAtUs = o.TimeUs + int64_t(i) * 1000000 / CaptureRate;
            }
        }
    }
    return result;
}

} // namespace

TEST(SoundCaptureTimes, SoundIsPlacedWhereItWasCapturedFromTheStartAndThroughAStall) {
    const struct {
        const char* What;
        int64_t FirstReadUs, StallUs;
    } cases[] = {
        {"read at once", 0, 0},
        {"a 300 ms backlog, read in uneven pieces", 300000, 0},
        {"a 200 ms stall at 1.5 s", 0, 200000},
        {"both", 300000, 200000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const TCaptureResult r = CaptureAndAlign(Deliveries(c.FirstReadUs, c.StallUs));
        // Within the arrivals' own jitter (the clock's base is their lower edge).
        EXPECT_LT(r.WorstPlacementUs, 3000);
        EXPECT_NEAR(double(r.LoudAtUs), double(LoudFromUs - RecordingStartUs), 3000);
    }
}

// Blocks are handed on in the order they arrived; those kept back until the clock settles
// (a while after the backlog) come out first, in one piece.
TEST(SoundCaptureTimes, KeepsTheBacklogBackUntilTheClockSettles) {
    TSoundCaptureTimes times(CaptureRate, 1);
    std::vector<uint8_t> backlog(CaptureBlock, 1), paced(CaptureBlock, 2), last(CaptureBlock, 3);
    EXPECT_TRUE(times.Arrived(backlog.data(), CaptureBlock, 50000).empty());
    EXPECT_TRUE(times.Arrived(backlog.data(), CaptureBlock, 51000).empty()); // 1 ms later
    int64_t at = 51000, kept = 2;
    // Blocks waited for: settled once they have come for TDeviceClock::SettleSpanUs.
    for (; at + BlockUs < 61000 + TDeviceClock::SettleSpanUs; ++kept) {
        at += BlockUs;
        EXPECT_TRUE(times.Arrived(paced.data(), CaptureBlock, at).empty());
    }
    const auto& ready = times.Arrived(last.data(), CaptureBlock, at + BlockUs);
    ASSERT_EQ(ready.size(), 2u);
    EXPECT_EQ(ready[0].Count, kept * CaptureBlock);
    EXPECT_EQ(ready[0].Data[0], 1);
    EXPECT_EQ(ready[0].Data[kept * CaptureBlock - 1], 2);
    EXPECT_EQ(ready[1].Data, last.data());
    // By the settled clock what was kept ends one block before the last one.
    EXPECT_EQ(ready[1].CapturedEndUs - ready[0].CapturedEndUs, BlockUs);
    EXPECT_EQ(times.Arrived(last.data(), CaptureBlock, at + 2 * BlockUs).size(), 1u);
}
