#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

class TFrameCanvas;

// Input of an encoder task: the options are ffmpeg command-line input options, pieces joined
// by blanks ("-f frameinput -re -input_type canvas -pix_fmt bgr24 -r 15/1 -s 640x480").
struct TInputOptions {
    QString FileName; // informative; the file name argument of AddTask/AddInput is used
    QString Options;
    QString Presets; // not supported: must be empty
    int64_t Tag = 0;
    int32_t Data = 0;
};

// Output of an encoder task: ffmpeg command-line output options ("-c:a wmav2 -ac 2 ...").
struct TOutputOptions {
    QString FileName; // informative; the file name argument of SetOutput is used
    QString Options;
    QString Presets;                 // not supported: must be empty
    bool AudioInputHook = false;     // not supported: must be false
    bool AudioOutputHook = false;    // not supported: must be false
    bool VideoInputHook = false;     // raise OnVideoInputHook for every decoded input picture
    bool VideoOutputHook = false;    // not supported: must be false
    int32_t VideoHookBitsPixel = 32; // bits per pixel of hook pictures: 24 or 32
    bool FrameInputHook = false;     // not supported: must be false
    bool FrameOutputHook = false;    // not supported: must be false
    bool Join = false;               // not supported: must be false
    // The output may replace an existing file (the user chose to); otherwise it is created and
    // a file or link at its name fails the output.
    bool ReplaceExisting = false;
    // Progress is also reported at once when the output first reaches this many bytes or
    // microseconds (0: never), so that an owner's limit stops it close to the mark.
    int64_t ReportAtSize = 0;
    int64_t ReportAtDurationUs = 0;
    int64_t Tag = 0;
    int32_t Data = 0;
};

// Raised about every 500 ms per running task, and once more when its file is closed.
struct TProgressInfo {
    int32_t TaskIndex = 0;
    int32_t FileIndex = 0;       // always 0: one output per task
    int32_t FrameNumber = 0;     // video frames encoded so far
    int32_t FPS = 0;             // video frames encoded per second of the task's run time
    int32_t Quality = 0;         // last video quantiser, 0 when unknown
    int32_t BitRate = 0;         // kbit/s of the output so far
    int64_t CurrentSize = 0;     // bytes in the output file so far
    int64_t CurrentDuration = 0; // microseconds of output so far
    int64_t TotalDuration = 0;   // microseconds expected (files: input or -t), 0 when unknown
};

// Raised once per task when it ends, then once with TaskIndex -1 when every task has ended.
// The final report carries Exception when any task failed (ExceptionMsg: their messages).
struct TTerminateInfo {
    int32_t TaskIndex = -1;
    bool Finished = false;  // the output was completed and closed without error
    bool Exception = false; // the task failed (or, for -1, some task failed)
    QString ExceptionMsg;
    // What went wrong without ending the task (one of several mixed sound inputs failed and
    // the others went on), a line each; for -1: those of every task.
    QStringList Notices;
};

// One decoded input picture of an output with VideoInputHook. The handler may paint into
// Bitmap and set Update to have the painted picture encoded; StopHook ends the calls.
struct THookInfo {
    int32_t TaskIndex = 0;
    TFrameCanvas* Bitmap = nullptr; // locked for the call
    int64_t FrameNumber = 0;        // from 1
    int64_t PTS = 0;                // microseconds from the input's start
    bool Update = false;
    bool StopHook = false;
};

// A preview picture (a decoded input picture) of a task while Preview is on.
struct TPreviewInfo {
    int32_t TaskIndex = 0;
    const TFrameCanvas* Bitmap = nullptr; // 32 bits per pixel; valid for the call only
    int64_t FrameNumber = 0;              // from 1
    int64_t PTS = 0;                      // microseconds from the input's start
};
