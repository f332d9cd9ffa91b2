#pragma once

#include "media/encoder_records.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

enum class TThreadPriority {
    Normal,
    Highest, // as high as the process may raise its threads (up to 10 nice levels), else normal
};

// Runs transcoding and recording tasks on the FFmpeg libraries. A task has one or more
// inputs (files libavformat opens, or the "frameinput" device fed by a TFrameInputAdapter)
// and one output file; inputs and output are described by ffmpeg command-line option
// strings. Options are parsed and checked here; nothing is ever passed to a shell.
//
// Use: AddTask (opens the first input), AddInput (further inputs), SetOutput (creates the
// output's encoders and checks its options; the file is not touched until the task writes),
// then Start. Each task runs on a worker thread of its own; events come from those workers,
// or, with TriggerEventInMainThread, are queued to the Qt main thread.
//
// Results are negative on failure, with the reason in LastErrMsg().
//
// Threads: the "owner" thread is the one that creates tasks and starts them (normally the UI
// thread). Event handlers must not call owner-thread methods.
class TFFEncoder {
public:
    TFFEncoder();
    // Owner thread. Stops every task and waits for them; no event handler runs meanwhile.
    ~TFFEncoder();
    TFFEncoder(const TFFEncoder&) = delete;
    TFFEncoder& operator=(const TFFEncoder&) = delete;

    // Owner thread. True after a successful LoadAVLib.
    bool AVLibLoaded() const;
    // Owner thread. The libraries are linked; this checks that what writing AFormat needs
    // exists: for the recordings' "WMV", "MP4", "MOV" and "FLV" the container's muxer and
    // encoders, for the ringtones' "MP3" the MP3 muxer and encoder; no format, nothing further
    // (APath is not used). AVideoEncoder, when given, replaces the format's video encoder
    // ("libx264"). False with the missing names in LastErrMsg. Each use checks its own format,
    // also after an earlier success for another one.
    bool LoadAVLib(const QString& APath = QString(), const QString& AFormat = QString(),
                   const QString& AVideoEncoder = QString());
    // Owner thread. Names (encoders or muxers) that LoadAVLib must treat as missing.
    void SetUnavailableForTesting(const QStringList& ANames);

    // Owner thread. Removes every task; fails (negative) while working.
    int ClearTasks();
    // Owner thread. Opens the input and creates a task; the task index (0 first) or negative.
    int AddTask(const QString& AFileName, const TInputOptions& AOptions);
    // Owner thread. Opens a further input of a task (before its SetOutput).
    int AddInput(int ATaskIndex, const QString& AFileName, const TInputOptions& AOptions);
    // Owner thread. Sets up the task's output; non-negative or negative. The container comes
    // from -f or the file's extension (.wmv is ASF); the output folder must be writable.
    int SetOutput(int ATaskIndex, const QString& AFileName, const TOutputOptions& AOptions);
    // Owner thread. Drops a task that is not running; later tasks keep their indexes.
    int RemoveTask(int ATaskIndex);
    // Owner thread. Starts the tasks that have not run yet, each on a worker thread of its
    // own, at most AThreadCount (at least 1) at once. Negative when nothing can start.
    int Start(int AThreadCount);

    // Any thread. Suspends reading, encoding and writing of every task; the paused time is
    // not part of real-time inputs' clocks and so not part of the files.
    void Pause();
    // Any thread.
    void Resume();
    // Any thread. Ends every task; each output gets its trailer and is closed. Tasks still
    // waiting for a free thread do not run (their files stay untouched; reported as not
    // finished). With AWaitForStop it returns when every task and the final OnTerminate have
    // ended; on the main thread it serves the media components' queued main-thread calls
    // meanwhile; called from an event handler it does not wait.
    void Stop(bool AWaitForStop);
    // Any thread. No event handler starts after this returns (one running may finish;
    // Stop(true) waits for it).
    void DetachEvents();

    // Any thread. True from Start until every task has ended and the final OnTerminate has
    // been raised (when raised on the worker: has returned).
    bool Working() const;
    // Any thread.
    bool Paused() const;
    // Any thread. The text of the last failure of an owner-thread call.
    QString LastErrMsg() const;

    // Set these while not working.
    bool Preview = false;                 // raise OnPreviewBitmap with decoded pictures
    bool TriggerEventInMainThread = true; // events on the Qt main thread (if there is one)
    TThreadPriority ThreadPriority = TThreadPriority::Highest;

    // Events. Set while not working. Handlers run on a task's worker thread (the final
    // OnTerminate on the encoder's supervising thread), or on the main thread.
    std::function<void(TFFEncoder& Sender, const TProgressInfo& AProgressInfo)> OnProgress;
    std::function<void(TFFEncoder& Sender, const TTerminateInfo& ATerminateInfo)> OnTerminate;
    std::function<void(TFFEncoder& Sender, THookInfo& AHookInfo)> OnVideoInputHook;
    std::function<void(TFFEncoder& Sender, const TPreviewInfo& APreviewInfo)> OnPreviewBitmap;

    // For tests: outputs set up afterwards see a disk with ADiskBytes free (the space kept in
    // reserve for closing the file counts); negative restores the real disk.
    void SetDiskSpaceForTesting(int64_t ADiskBytes, int64_t AReserveBytes);

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};
