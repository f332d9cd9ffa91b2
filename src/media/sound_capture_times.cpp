/*
 * Counts each arrival on the device clock, then either stores its samples or returns them with
 * capture times; stored samples leave as one merged block ahead of the current one.
 */
#include "media/sound_capture_times.h"

#include <cstddef>

TSoundCaptureTimes::TSoundCaptureTimes(int ARate, int AFrameBytes)
    : FClock(ARate), FFrameBytes(AFrameBytes) {}

const std::vector<TSoundCaptureTimes::TBlock>&
TSoundCaptureTimes::Arrived(const uint8_t* AData, int ACount, int64_t AArrivalUs) {
    FReady.clear();
    if (ACount <= 0)
        return FReady;
    const int64_t capturedUs = FClock.Arrived(AArrivalUs, ACount);
    if (!FClock.Settled()) {
        FHeld.insert(FHeld.end(), AData, AData + std::size_t(ACount) * std::size_t(FFrameBytes));
        return FReady;
    }
    FHanded.clear();
    if (!FHeld.empty()) {
        FHanded.swap(FHeld); // valid until the next call
        const int held = int(FHanded.size() / std::size_t(FFrameBytes));
        // The held samples end where this arrival begins: at 1000 counted samples and an ACount of
        // 200, that is sample 800.
        FReady.push_back({FHanded.data(), held, FClock.CapturedAt(FClock.Samples() - ACount)});
    }
    FReady.push_back({AData, ACount, capturedUs});
    return FReady;
}
