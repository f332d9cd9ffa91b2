#include "media/device_clock.h"

#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

constexpr int DeviceRate = 44100;
constexpr int DeviceBlock = 1764; // 40 ms

// A device of that speed whose blocks arrive 2 to 8 ms after capture, except from ABusyFromS
// to ABusyToS, when the machine is busy: blocks are held back and delivered in bursts every
// 400 ms, or, with ALatencyS > 0, all arrive that much later. Returns the worst error of the
// estimated capture times after the first second, in microseconds.
int64_t WorstError(double ASpeed, double ABusyFromS, double ABusyToS, double ALatencyS = 0) {
    TDeviceClock clock(DeviceRate);
    uint32_t random = 7;
    int64_t worst = 0;
    int64_t pendingCount = 0;
    double nextDeliveryS = -1;
    for (int64_t block = 1; block * DeviceBlock / (DeviceRate * ASpeed) < 120; ++block) {
        const double capturedS =
            double(block) * DeviceBlock / (DeviceRate * ASpeed); // its last sample
        random = random * 1103515245u + 12345u;
        double arrivalS = capturedS + 0.002 + double(random >> 16) / 65536.0 * 0.006;
        pendingCount += DeviceBlock;
        if (capturedS > ABusyFromS && capturedS < ABusyToS) {
            if (ALatencyS > 0) {
                arrivalS += ALatencyS;
            } else {
                if (nextDeliveryS < 0)
                    nextDeliveryS = capturedS + 0.4;
                if (arrivalS < nextDeliveryS)
                    continue;
                nextDeliveryS += 0.4;
            }
        }
        const int64_t estimate = clock.Arrived(int64_t(arrivalS * 1e6), pendingCount);
        pendingCount = 0;
        if (capturedS > 1)
            worst = std::max(worst, std::abs(estimate - int64_t(capturedS * 1e6)));
    }
    return worst;
}

} // namespace

// Late blocks, bursts and a server whose latency rises for a while do not move the capture
// times; devices that run a little fast or slow are followed.
TEST(DeviceClock, CaptureTimesFollowTheSampleCountNotTheArrivals) {
    const struct {
        const char* What;
        double Speed;
        double BusyFrom, BusyTo, Latency;
    } cases[] = {
        {"steady", 1.0, -1, -1, 0},
        {"bursts", 1.0, 20, 40, 0},
        {"200 ppm slow, bursts", 0.9998, 20, 40, 0},
        {"200 ppm fast, bursts", 1.0002, 20, 40, 0},
        {"server latency 300 ms higher for 20 s", 1.0, 20, 40, 0.3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const int64_t e = WorstError(c.Speed, c.BusyFrom, c.BusyTo, c.Latency);
        EXPECT_LT(e, 12000);
    }
}
