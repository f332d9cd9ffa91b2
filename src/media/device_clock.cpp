#include "media/device_clock.h"

#include <algorithm>

int64_t TDeviceClock::Arrived(int64_t AArrivalUs, int64_t ACount) {
    FSamples += ACount;
    const double sampleUs = double(FSamples) * 1e6 / FRate;
    const double edge = double(AArrivalUs) - sampleUs;
    if (!FStarted) {
        FStarted = true;
        FBaseUs = edge;
    } else {
        FBaseUs = std::min(FBaseUs + double(AArrivalUs - FLastUs) * Rise, edge);
    }
    FLastUs = AArrivalUs;
    return int64_t(FBaseUs + sampleUs);
}
