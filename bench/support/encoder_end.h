#pragma once

#include "media/ff_encoder.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>

// The final termination report of an encoder whose events come on its workers, for the
// benchmark programs that run one.
class TEncoderEnd {
public:
    explicit TEncoderEnd(TFFEncoder& AEncoder) {
        AEncoder.OnTerminate = [this](TFFEncoder&, const TTerminateInfo& AInfo) {
            if (AInfo.TaskIndex >= 0)
                return;
            std::lock_guard lock(FMutex);
            FResult = AInfo;
            FEnded = true;
            FDone.notify_all();
        };
    }

    void Wait() {
        std::unique_lock lock(FMutex);
        FDone.wait(lock, [&] { return FEnded; });
    }
    // True when the report came before ADeadline.
    bool WaitUntil(std::chrono::steady_clock::time_point ADeadline) {
        std::unique_lock lock(FMutex);
        return FDone.wait_until(lock, ADeadline, [&] { return FEnded; });
    }
    // The program's exit status: 0 when the encoder finished, else 1 with the reason on
    // stderr.
    int ExitStatus() {
        std::lock_guard lock(FMutex);
        if (!FResult.Exception)
            return 0;
        std::fprintf(stderr, "%s\n", FResult.ExceptionMsg.toLocal8Bit().constData());
        return 1;
    }

private:
    std::mutex FMutex;
    std::condition_variable FDone;
    bool FEnded = false;
    TTerminateInfo FResult;
};
