#pragma once

#include "media/ff_encoder.h"
#include "media/frame_input_adapter.h"
#include "support/test_tools.h"

#include <QString>
#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <vector>

// Helpers for the tests of the media layer and above: encoder options, a recorder of encoder
// events, a frame source. The tools that need no layer are in support/test_tools.h.

// Options with their option text only.
TInputOptions InputOptions(const QString& AOptions);
TOutputOptions OutputOptions(const QString& AOptions);

// Collects the events of an encoder whose events come on its workers.
class TEventLog {
public:
    explicit TEventLog(TFFEncoder& AEncoder);
    // Waits for the final OnTerminate; false on timeout.
    bool WaitForEnd(int ATimeoutMs = 60000);

    struct TProgressEntry {
        TProgressInfo Info;
        int64_t AtMs;
    };
    std::vector<TProgressEntry> Progress() const;
    std::vector<TTerminateInfo> Terminates() const;

private:
    mutable std::mutex FMutex;
    std::condition_variable FEnded;
    std::vector<TProgressEntry> FProgress;
    std::vector<TTerminateInfo> FTerminates;
    int64_t FStartMs;
};

// Runs one encoder task from AInput into AOutput with the events on the worker; its final
// report (an exception when it could not start or did not end within two minutes).
TTerminateInfo EncodeFile(const QString& AInput, const QString& AOutput,
                          const TOutputOptions& AOptions,
                          std::vector<TEventLog::TProgressEntry>* AProgress = nullptr);

// A frame source that paints each frame in one grey level that changes with the frame number,
// or, with Noise, a picture of noise that moves (so that encoders spend their bit rate).
class TTestFrameSource {
public:
    explicit TTestFrameSource(bool ANoise = false);
    TFrameInputAdapter Adapter;
    std::atomic<int64_t> Frames{0};
    std::atomic<int> Concurrent{0};
    std::atomic<int> MaxConcurrent{0};
    int FailAtFrame = 0; // a negative result at this frame number, 0: never

private:
    std::vector<uint8_t> FNoise;
};

// "-f frameinput -re -input_type canvas -pix_fmt bgr24 -r RATE -s WxH" for an adapter
// (without -re: frames as fast as the encoder takes them).
TInputOptions FrameInputOptions(const QString& ARate, int AWidth, int AHeight,
                                bool ARealTime = true);
// The output options the recorder builds for WMV, MP4/MOV and FLV (size "WxH", rate "15/1").
QString RecorderOutputOptions(const QString& AType, const QString& ASize, const QString& ARate);

// Where a tone that goes on to the end of a file stops: the time of its last sample at half its
// level or more (the level: the loudest sample), counted from where the decoded sound begins
// (a WMA stream's first packet is stamped a frame early: ASF keeps no edit list to say so, so
// the stream's start time is not where its sound begins). -1 without sound.
double ToneEndS(const QString& AFile);
