#pragma once

#include "media/device_clock.h"

#include <cstdint>
#include <vector>

// Capture times for the blocks of one sound stream as they arrive, by a TDeviceClock. Until
// the clock has settled (the backlog of a stream that ran before it was read is through) the
// blocks are kept back, then handed on together with the times the settled clock gives them:
// stamped on arrival, that backlog would count as just captured and put the start of the sound
// late. Used by one thread.
class TSoundCaptureTimes {
public:
    struct TBlock {
        const uint8_t* Data = nullptr;
        int Count = 0;             // samples
        int64_t CapturedEndUs = 0; // when the last of them was captured, on the arrival clock
    };

    TSoundCaptureTimes(int ARate, int AFrameBytes);

    // ACount samples (AFrameBytes each) arrived at AArrivalUs (a steady clock). The blocks
    // whose capture times are known now, oldest first; valid until the next call.
    const std::vector<TBlock>& Arrived(const uint8_t* AData, int ACount, int64_t AArrivalUs);
    // Whether sound has arrived that is kept back (for at most TDeviceClock::SettleLimitUs).
    bool Holding() const { return !FHeld.empty(); }

private:
    TDeviceClock FClock;
    int FFrameBytes;
    std::vector<uint8_t> FHeld;
    std::vector<uint8_t> FHanded; // the held blocks just handed on
    std::vector<TBlock> FReady;
};
