/*
 * Estimates capture times by fitting a sample count to arrival times. Arrived needs the blocks in
 * order, as each call moves the base that CapturedAt reads.
 */
#include "media/device_clock.h"

#include <algorithm>

int64_t TDeviceClock::Arrived(int64_t AArrivalUs, int64_t ACount) {
    FSamples += ACount;
    const double sampleUs = double(FSamples) * 1e6 / FRate;
    const double edge = double(AArrivalUs) - sampleUs;
    if (!FStarted) {
        FStarted = true;
        FBaseUs = edge;
        FFirstUs = AArrivalUs;
    } else {
        // At 48000 Hz a block of 480 samples lasts 10 ms, so a gap of 5 ms or more counts as
        // waiting.
        if (FWaitedForUs < 0 && double(AArrivalUs - FLastUs) * 2 >= double(ACount) * 1e6 / FRate)
            FWaitedForUs = AArrivalUs;
        FSettled = FSettled || (FWaitedForUs >= 0 && AArrivalUs - FWaitedForUs >= SettleSpanUs) ||
                   AArrivalUs - FFirstUs >= SettleLimitUs;
        // A 10 ms gap lifts the base by at most 3 microseconds, while an earlier edge lowers it at
        // once.
        FBaseUs = std::min(FBaseUs + double(AArrivalUs - FLastUs) * Rise, edge);
    }
    FLastUs = AArrivalUs;
    return int64_t(FBaseUs + sampleUs);
}

int64_t TDeviceClock::CapturedAt(int64_t ASamples) const {
    return int64_t(FBaseUs + double(ASamples) * 1e6 / FRate);
}
