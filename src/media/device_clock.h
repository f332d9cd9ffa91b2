#pragma once

#include <cstdint>

// When a sound device captured what it delivers. Blocks reach us late by a varying amount
// (the sound server's buffering, which grows on a busy machine), and the server's own
// latency figures swing with it, so the arrival time of a block is a poor time stamp. The
// device's sample count is a steady clock, though: the capture time of sample n is
// base + n / rate, and the base is the lower edge of (arrival - n / rate), which late blocks
// never lower. The base also rises very slowly on its own, so that a device that runs a
// little slow is followed. Used by one thread.
//
// A stream that ran before it was first read delivers that backlog at once, each block looking
// as if it had just been captured: until the backlog is through, the base is too high, and
// the first blocks after it each bring their own delay. The clock is settled SettleSpanUs
// after the first block that was waited for (it came at least half its own length after the
// one before), or SettleLimitUs after the first block; capture times asked before that are
// guesses, and CapturedAt then gives the ones to keep.
class TDeviceClock {
public:
    // How fast the base may rise: devices up to 300 ppm slow are followed; a lasting rise of
    // the server's latency moves the time stamps no faster than that.
    static constexpr double Rise = 0.0003;
    static constexpr int64_t SettleSpanUs = 100000;
    static constexpr int64_t SettleLimitUs = 400000;

    explicit TDeviceClock(int ARate) : FRate(ARate) {}

    // A block of ACount samples arrived at AArrivalUs (a steady clock, microseconds). The
    // time on that clock at which its last sample was captured.
    int64_t Arrived(int64_t AArrivalUs, int64_t ACount);
    bool Settled() const { return FSettled; }
    // Samples counted so far.
    int64_t Samples() const { return FSamples; }
    // When the last of the first ASamples samples was captured, by the base known now.
    int64_t CapturedAt(int64_t ASamples) const;

private:
    int FRate;
    int64_t FSamples = 0;
    bool FStarted = false;
    bool FSettled = false;
    double FBaseUs = 0;
    int64_t FFirstUs = 0;
    int64_t FWaitedForUs = -1; // arrival of the first block that was waited for
    int64_t FLastUs = 0;
};
