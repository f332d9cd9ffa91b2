#pragma once

#include "engine/capture_geometry.h"
#include "engine/recording_progress.h"
#include "engine/recording_request.h"
#include "media/encoder_records.h"
#include "platform/screen_grabber.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class TFFEncoder;
class TFrameCanvas;
class TFrameInputAdapter;
struct TInputFrameInfo;

// Error codes of a recording; the shown text is the "Public\ErrorCode" text followed by the
// code's own text (":1006.", ":1008. " + the encoder's message, ...).
enum TRecordingErrorCode : int {
    RecordingNoError = 0,
    RecordingEndedWithError = 1001,   // the final termination report carries an exception
    RecordingLibrariesMissing = 1002, // the FFmpeg libraries lack what recordings need
    RecordingCameraTaskFailed = 1003,
    RecordingCameraAudioFailed = 1004, // default sound input with a camera
    RecordingFrameTaskFailed = 1005,
    RecordingDefaultAudioFailed = 1006, // default sound input with a screen recording
    RecordingNamedAudioFailed = 1007,   // named sound input with a screen recording
    RecordingOutputFailed = 1008,
};

struct TRecordingError {
    int Code = RecordingNoError;
    QString Text;           // what the user sees, e.g. "Error Code:1006."
    QString EncoderMessage; // the encoder's reason, also when Text does not carry it
};

// What a progress report of a running recording brings to its owner.
struct TRecordingProgress {
    TProgressInfo Info;
    QString Text;              // the toolbar's display: "00:01:05   12.3MB"
    bool LimitReached = false; // a time or size limit is reached: the owner stops the recording
};

// One recording at a time: the encoder job built from a TRecordingRequest, the frame handler of
// screen recordings, pause, resume and stop. It reads and writes no program-wide record.
// It owns the encoder, the frame input adapter, the pause flag that the default sound input
// reads, the watermark bitmap and the limits of the current recording.
//
// The owner (the toolbar, marowen-record) lives on the application's main thread ("owner
// thread"); it fills the event handlers while no recording runs. The job raises its events on
// the owner thread, through one queue (Post), and drops those of a recording that has ended
// (its final report handled), of an earlier recording once another has started, and those
// that come after DetachEvents.
//
// Life of a recording: Start (steps that build the job, then the encoder starts) ->
// OnProgress about every 500 ms -> Pause/Resume -> Stop or a reached limit (the owner calls
// Stop) -> OnTerminate once with the final report. The next Start clears the old tasks.
class TRecordingJob {
public:
    // Owner thread.
    TRecordingJob();
    // Owner thread. Detaches the handlers and stops a running recording, waiting for it.
    ~TRecordingJob();
    TRecordingJob(const TRecordingJob&) = delete;
    TRecordingJob& operator=(const TRecordingJob&) = delete;

    // Owner thread, before Start: a time limit in microseconds in place of the request's
    // (0: the request's), so that tests can reach one in seconds.
    void SetTimeLimitForTesting(int64_t microseconds);

    // Owner thread. Builds the job from `request` (kept for the whole recording), resets the
    // request's text-extent cache, then starts the encoder. `beforeEncoderStart` (may be
    // empty) runs after the job is built and right before the encoder starts (the toolbar
    // enters its recording state there). False on failure: LastError() holds the one error,
    // nothing runs, and what the failed start created is removed.
    bool Start(const TRecordingRequest& request,
               const std::function<void()>& beforeEncoderStart = {});
    // Owner thread, before Start: a screen whose capture was opened ahead (StartCapture done,
    // on another thread while the desktop asked the user). The next Start of a screen
    // recording reads it instead of opening its own; any other Start drops it.
    void UseOpenedScreen(std::unique_ptr<IScreenGrabber> screen);
    // Any thread. The settings of the screens that recordings open, and what a request asks
    // of a screen cast's start: whoever opens one ahead opens it as Start would.
    static TScreenGrabberSettings ScreenGrabberSettingsOfUser();
    static TCaptureStart CaptureStartOf(const TRecordingRequest& request);
    // Owner thread. The error of the last failed Start; Code 0 after a successful one.
    const TRecordingError& LastError() const;

    // Owner thread. The recording's clock, which the encoder and the frame pacing share, stands
    // still (the paused time is neither recorded nor counted by the pacing); the pause flag
    // becomes 1 (sound of the default input dropped).
    void Pause();
    // Owner thread. The reverse; the pause flag becomes 0.
    void Resume();
    // Owner thread. Ends the recording so that the file is complete; with `waitForStop` it
    // returns once the encoder has finished (OnTerminate has then been raised). Repeated
    // calls, also while stopping, have no further effect.
    void Stop(bool waitForStop);
    // Any thread. No handler of this object starts after this returns (the toolbar's close:
    // detach, then Stop(true), and no termination handling follows).
    void DetachEvents();
    // Any thread. Runs `call` on the owner thread, after the events raised before it, unless
    // by then the recording that runs now has ended, another has started, or the events were
    // detached (the same rule as for the job's events). Without a Qt application it runs at
    // once.
    void Post(std::function<void()> call);

    // Any thread. True from a successful Start until the final termination report.
    bool Working() const;
    // Any thread.
    bool Paused() const;
    // Any thread. 0 while recording, 1 while paused.
    int32_t PauseFlag() const;

    // Owner thread. Values of the current (or last) recording, fixed by Start.
    TRecordMode RecordMode() const;
    const TCaptureGeometry& Geometry() const; // as computed at start
    TRecordLimits Limits() const;             // MaxRecordTime, MaxRecordSize
    bool FrameLogEnabled() const;
    // Owner thread. The image watermark of the current recording (null when none); freed when
    // the recording ends.
    QImage WatermarkBmp() const;

    // Any thread, once the final termination report has been raised: the frame log's marks
    // (frame_log.h); nothing when the log was off or the recording has not ended.
    std::optional<QByteArray> FrameLog() const;

    // Owner thread. The encoder, for settings that tests inject (unavailable libraries, a
    // small disk). Not for running it.
    TFFEncoder& Encoder();

    // Encoder thread: the frame handler of screen recordings (bound to the frame input
    // adapter by Start). Paces, grabs and composes one frame into the canvas; always 0.
    int FIAReadFrameCanvas(TFrameInputAdapter& sender, TFrameCanvas& canvas,
                           const TInputFrameInfo& frameInfo);

    // ---- Events (set on the owner thread while no recording runs). All but the camera
    // picture hook run on the owner thread, in the order they were raised.

    // About every 500 ms and once more when the file closes.
    std::function<void(const TRecordingProgress& progress)> OnProgress;
    // Once per recording: the final report (TaskIndex -1); the recording's later events are
    // dropped. Exception set: the recording failed; ErrorText() gives the 1001 text for it.
    std::function<void(const TTerminateInfo& info)> OnTerminate;
    // The record border should be shown (true) or hidden (false) if it is not already. Raised
    // on frame 1 (shown in area mode, else hidden) and with every progress report (shown in
    // area and window mode, else hidden).
    std::function<void(bool visible)> OnBorderVisible;
    // The followed window moved; the border's new top-left (CaptureLeft - 2, CaptureTop - 2).
    std::function<void(int left, int top)> OnBorderMove;
    // The followed window of a window recording was closed; raised once.
    std::function<void()> OnFollowedWindowGone;
    // Encoder task thread (a hook, not an event), camera recordings: every decoded camera
    // picture, locked for the call; for the preview; leave it unchanged and do not block.
    std::function<void(THookInfo& hookInfo)> OnVideoInputHook;

    // Who reads an error text: a window shows the message in the interface's words
    // (InterfaceMessage); a terminal gets it as the libraries said it.
    enum class TReader { Window, Terminal };
    // Owner thread. The user's text of an error code (current "Public\ErrorCode" text, the
    // code, the message where the code carries one): "Error Code:1008. Disk full".
    static QString ErrorText(int code, const QString& message = QString(),
                             TReader reader = TReader::Window);

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};
