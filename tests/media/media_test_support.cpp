/*
 * Runs encoder tasks for tests and gathers what they report. EncodeFile attaches a TEventLog to an
 * encoder, starts one task and blocks until the log has the final report; a mutex guards the log's
 * lists because workers append while the test thread reads. TTestFrameSource paints its pictures
 * inside the adapter's callback, and the option builders supply the matching command text.
 * ToneEndS inspects a finished file by combining its decoded samples with the start time ffprobe
 * gives.
 */
#include "media_test_support.h"

#include <QElapsedTimer>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

namespace {
// The steady clock never jumps when the system time is set, so differences between two readings
// are true durations.
int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

// Takes over both event handlers, so it has to be attached before the encoder starts. Progress
// times count from this construction, not from Start.
TEventLog::TEventLog(TFFEncoder& AEncoder) : FStartMs(NowMs()) {
    AEncoder.OnProgress = [this](TFFEncoder&, const TProgressInfo& AInfo) {
        std::lock_guard lock(FMutex);
        FProgress.push_back({AInfo, NowMs() - FStartMs});
    };
    AEncoder.OnTerminate = [this](TFFEncoder&, const TTerminateInfo& AInfo) {
        std::lock_guard lock(FMutex);
        FTerminates.push_back(AInfo);
        FEnded.notify_all();
    };
}

bool TEventLog::WaitForEnd(int ATimeoutMs) {
    std::unique_lock lock(FMutex);
    // The condition looks at the stored reports, so an end that came before the wait still counts.
    // A report with a task index of 0 or more wakes the thread but does not end the wait.
    return FEnded.wait_for(lock, std::chrono::milliseconds(ATimeoutMs), [&] {
        for (const auto& t : FTerminates)
            if (t.TaskIndex < 0)
                return true;
        return false;
    });
}

std::vector<TEventLog::TProgressEntry> TEventLog::Progress() const {
    std::lock_guard lock(FMutex);
    return FProgress;
}

std::vector<TTerminateInfo> TEventLog::Terminates() const {
    std::lock_guard lock(FMutex);
    return FTerminates;
}

TTestFrameSource::TTestFrameSource(bool ANoise) {
    if (ANoise) {
        FNoise.resize(1 << 22);
        // The fixed seed gives the same noise on each run. The top byte of x is used because the
        // low bits of such a generator repeat in short cycles.
        uint32_t x = 12345;
        for (auto& b : FNoise) {
            x = x * 1103515245u + 12345u;
            b = uint8_t(x >> 24);
        }
    }
    Adapter.OnReadFrameCanvas = [this](TFrameInputAdapter&, TFrameCanvas& ACanvas,
                                       const TInputFrameInfo& AInfo) {
        const int now = ++Concurrent;
        int seen = MaxConcurrent;
        // A failed exchange reloads seen, so the loop ends once this count is stored or another
        // thread has stored one at least as high.
        while (now > seen && !MaxConcurrent.compare_exchange_weak(seen, now)) {
        }
        ++Frames;
        // Frame 36 gives 252 and frame 37 wraps to 3. As 7 and 256 share no factor, a level comes
        // back only after 256 frames.
        const uint8_t level = uint8_t(AInfo.FrameNumber * 7 % 256);
        const size_t row = size_t(ACanvas.Width()) * 3;
        for (int y = 0; y < ACanvas.Height(); ++y) {
            if (FNoise.empty()) {
                std::memset(ACanvas.ScanLine(y), level, row);
            } else {
                // The remainder is taken of the buffer size less one row, so the copy cannot run
                // past the end. Row 2 of frame 1 starts at 2 * 977 + 4099 = 6053.
                const size_t at =
                    (size_t(y) * 977 + size_t(AInfo.FrameNumber) * 4099) % (FNoise.size() - row);
                std::memcpy(ACanvas.ScanLine(y), FNoise.data() + at, row);
            }
        }
        --Concurrent;
        // Later frames fail too, not just the one numbered FailAtFrame.
        return FailAtFrame && AInfo.FrameNumber >= FailAtFrame ? -1 : 0;
    };
}

TInputOptions FrameInputOptions(const QString& ARate, int AWidth, int AHeight, bool ARealTime) {
    TInputOptions o;
    o.Options = QStringLiteral("-f frameinput%1 -input_type canvas -pix_fmt bgr24 -r %2 -s %3x%4")
                    .arg(ARealTime ? " -re" : "")
                    .arg(ARate)
                    .arg(AWidth)
                    .arg(AHeight);
    return o;
}

QString RecorderOutputOptions(const QString& AType, const QString& ASize, const QString& ARate) {
    if (AType == "WMV")
        return QStringLiteral("-c:a wmav2 -ac 2 -ar 44100 -b:a 128k -c:v msmpeg4 -s %1 -b:v "
                              "10000k -r %2")
            .arg(ASize, ARate);
    if (AType == "MP4" || AType == "MOV")
        return QStringLiteral("-c:a aac -strict experimental -ac 2 -ar 44100 -b:a 128k -c:v mpeg4 "
                              "-s %1 -b:v 10000k -r %2")
            .arg(ASize, ARate);
    if (AType == "FLV")
        return QStringLiteral("-f flv -ac 2 -ar 22050 -b:a 128k -s %1 -b:v 10000k -r %2")
            .arg(ASize, ARate);
    // Types are compared exactly, so any other spelling ends here with a null string.
    return QString();
}

TInputOptions InputOptions(const QString& AOptions) {
    TInputOptions o;
    o.Options = AOptions;
    return o;
}

TOutputOptions OutputOptions(const QString& AOptions) {
    TOutputOptions o;
    o.Options = AOptions;
    return o;
}

TTerminateInfo EncodeFile(const QString& AInput, const QString& AOutput,
                          const TOutputOptions& AOptions,
                          std::vector<TEventLog::TProgressEntry>* AProgress) {
    TFFEncoder encoder;
    // This thread blocks in WaitForEnd and runs no event loop, so the events have to arrive on the
    // worker.
    encoder.TriggerEventInMainThread = false;
    TEventLog log(encoder);
    TTerminateInfo failed;
    failed.Exception = true;
    const int task = encoder.AddTask(AInput, TInputOptions());
    // The steps stop at the first failure, so SetOutput never gets a negative task index and the
    // message read below follows directly on the failed step.
    if (task < 0 || encoder.SetOutput(task, AOutput, AOptions) < 0 || encoder.Start(1) < 0) {
        failed.ExceptionMsg = encoder.LastErrMsg();
        return failed;
    }
    if (!log.WaitForEnd(120000)) {
        failed.ExceptionMsg = QStringLiteral("timed out");
        return failed;
    }
    if (AProgress)
        *AProgress = log.Progress();
    return log.Terminates().back();
}

namespace {

// When a file's decoded sound begins: its first decoded frame's time; -1 without sound.
double DecodedSoundStartS(const QString& AFile) {
    QByteArray frames;
    if (!RunTool("ffprobe",
                 {"-v", "error", "-select_streams", "a:0", "-read_intervals", "%+#8",
                  "-show_entries", "frame=best_effort_timestamp_time", "-of", "csv=p=0", AFile},
                 &frames))
        return -1;
    bool timed = false;
    // Without output value(0) is an empty array, which fails to parse just as a non-number does;
    // both give -1.
    const double start = frames.trimmed().split('\n').value(0).toDouble(&timed);
    return timed ? start : -1;
}

} // namespace

double ToneEndS(const QString& AFile) {
    constexpr int rate = 44100;
    const QVector<int16_t> samples = DecodeMono(AFile, rate);
    int level = 0;
    for (int16_t s : samples)
        level = std::max(level, std::abs(int(s)));
    int last = int(samples.size()) - 1;
    // Doubling the sample avoids the rounding of a halved level: at a level of 8001 a sample of
    // 4001 stops the search and 4000 does not.
    while (last >= 0 && std::abs(int(samples[last])) * 2 < level)
        --last;
    const double start = DecodedSoundStartS(AFile);
    if (level < 1000 || last < 0 || start < 0)
        return -1;
    // last is an index, so the sound up to its end is last + 1 samples long: 44099 gives exactly
    // one second.
    return start + double(last + 1) / rate;
}
