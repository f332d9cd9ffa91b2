#pragma once

#include "media/av_support.h"
#include "media/option_parser.h"
#include "media/task_control.h"

#include <QString>
#include <chrono>
#include <memory>
#include <vector>

// One stream of an input, as decoded.
struct TInputStream {
    AVMediaType Type = AVMEDIA_TYPE_UNKNOWN;
    bool AttachedPicture = false; // cover art: never used as video
    // Video.
    int Width = 0;
    int Height = 0;
    AVPixelFormat PixelFormat = AV_PIX_FMT_NONE;
    AVRational FrameRate{0, 0};
    AVRational SampleAspect{0, 1};
    // Audio.
    int SampleRate = 0;
    int Channels = 0;
    AVSampleFormat SampleFormat = AV_SAMPLE_FMT_NONE;
};

enum class TReadResult { Frame, End, Stopped, Error };

// A decoded picture or block of samples.
struct TInputFrame {
    int Stream = -1;          // index into Streams()
    AVFrame* Frame = nullptr; // owned by the input, valid until its next Read
    int64_t TimeUs = 0;       // from the input's start
    int64_t DurationUs = 0;
};

// What a task reads from: a file, the frame input device, and later live devices that capture
// on threads of their own (they hand data over in Read, wait with TTaskControl::WaitFor so a
// stop wakes them, and drop what arrives while TTaskControl::Paused()).
class TMediaInput {
public:
    virtual ~TMediaInput() = default;
    // For messages.
    virtual QString Name() const = 0;
    virtual const std::vector<TInputStream>& Streams() const = 0;
    // Whether it captures from devices as the recording runs (its sound is then on the
    // recording clock, so the sound of several such inputs can be mixed).
    virtual bool Live() const { return false; }
    // Microseconds, -1 when unknown or live.
    virtual int64_t DurationUs() const { return -1; }
    // Tags (title, artist, ...) that an output may carry over.
    virtual const AVDictionary* Metadata() const { return nullptr; }
    // Owner thread: decode these streams (indexes into Streams()), skip the others.
    virtual bool SelectStreams(const std::vector<int>& AStreams, QString& AError) = 0;
    // Worker thread, once before the first Read. ASkipToUs > 0: the task drops what comes
    // before that time, so a file may seek close to it.
    virtual void Begin(TTaskControl& AControl, int64_t ASkipToUs) = 0;
    // Worker thread. Blocks until a frame, the end, a stop or an error.
    virtual TReadResult Read(TInputFrame& AFrame, QString& AError) = 0;
    // Worker thread, for inputs paced by the recording clock (a screen grabbed in real time):
    // the recording time (TTaskControl::RecordingTimeUs) at which the next Read is due; -1
    // for the others.
    virtual int64_t NextDueUs() const { return -1; }
    // Worker thread: waits until a Read would not block (something arrived, a failure, a
    // stop) or until the recording clock reaches AUntilUs; whether a Read would not block.
    // Inputs that cannot tell say true at once.
    virtual bool WaitReadable(TTaskControl& /*AControl*/, int64_t /*AUntilUs*/) { return true; }
    // Worker thread, after a stop ended Read: a live input's frames that were not read yet,
    // including those still on their way from the device, for which it waits until ADeadline
    // (a real-time frame input: a picture whose time had come).
    // Without ACutSound: pictures that start before AUntilUs and sound that ends by then; with
    // it: the sound that starts before AUntilUs, cut there. Frame or End.
    virtual TReadResult ReadCaptured(TInputFrame&, int64_t /*AUntilUs*/, bool /*ACutSound*/,
                                     std::chrono::steady_clock::time_point /*ADeadline*/) {
        return TReadResult::End;
    }
    // Worker thread, once after the last Read.
    virtual void End() {}
};

// Opens the input that the file name and options name ("-f frameinput": the adapter whose id
// the file name is; otherwise whatever libavformat opens). Null with AError on failure.
std::unique_ptr<TMediaInput> OpenMediaInput(const QString& AFileName,
                                            const TParsedInputOptions& AOptions, QString& AError);
