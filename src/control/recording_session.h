#pragma once

#include "control/preview_picture_mailbox.h"
#include "control/recording_state.h"
#include "engine/recording_job.h"
#include "engine/recording_request.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

class TScreenCastOpening;

// How a recording ended, raised once per start.
struct TRecordingEnd {
    // False: the start failed and nothing was recorded (ErrorText says why; empty when the
    // user withdrew the start with Stop while the desktop asked).
    bool Started = true;
    // Empty when the file is complete; else what the user is told.
    QString ErrorText;
    // What the user is told although the file is complete (the recorded window was closed, a
    // sound input that failed while the other went on); empty when nothing.
    QString NoticeText;
    QString FileName;
    TRecordMode Mode = TRecordMode::Area;
    // The frame log's marks when the store folder switched it on (frame_log.h).
    std::optional<QByteArray> FrameLog;
    // The recorded window was closed, which stopped the recording.
    bool WindowClosed = false;

    bool Succeeded() const { return Started && ErrorText.isEmpty(); }
};

// The one route between the windows and a recording: the launch hands it a request; the
// toolbar, the tray, the hotkeys and the camera preview command it and listen to its signals;
// the program handles its end once (Ended). Commands that the current phase does not accept do
// nothing. Stopping never blocks: Ended follows when the file is finished.
//
// UI thread only, except where a method says otherwise. Signals are raised on the UI thread.
class TRecordingSession : public QObject {
    Q_OBJECT
public:
    explicit TRecordingSession(QObject* parent = nullptr);
    // Finishes a running recording (waiting for its file) without raising Ended.
    ~TRecordingSession() override;

    // Starts a recording of `request`. False when one runs already, or when the start failed:
    // then Ended (Started false) has been raised with the reason. A screen cast opens first
    // while the event loop runs (the desktop may ask the user): true then means the start is
    // under way; the recording follows once the screen is shared, or Ended (Started false)
    // when it is not. Meanwhile the phase is Opening, and Stop cancels the start.
    bool Start(const TRecordingRequest& request);
    void Pause();
    void Resume();
    // Pause while recording, resume while paused.
    void TogglePause();
    // Asks the recording to end; Ended follows once its file is complete.
    void Stop();
    // Any thread. Stop, run on the UI thread after the recording's events raised before it;
    // nothing once that recording has ended.
    void PostStop();
    // Ends a running recording and waits for its file; no Ended follows (the program ends).
    void FinishNow();

    TRecordingPhase Phase() const { return FState.Phase(); }
    const TRecordingCommands& Commands() const { return FState.Commands(); }
    // From a successful start (or one under way) until its end is raised.
    bool Running() const;
    // The current or last recording's request (its mode, file, rectangles).
    const TRecordingRequest& Request() const { return FRequest; }
    // The file of the current or last recording; empty before the first.
    QString LastFileName() const { return FRequest.OutputFileName; }

    // The job, for what tests inject (a time limit, the encoder's settings).
    TRecordingJob& Job() { return *FJob; }
    // Moves to `phase` as a recording would, without one: for tests of the windows that follow.
    void EnterPhaseForTesting(TRecordingPhase phase) { EnterPhase(phase); }

Q_SIGNALS:
    void PhaseChanged(TRecordingPhase phase);
    // The recording is built and its encoder starts right after: the windows of a running
    // recording take their places.
    void Starting(const TRecordingRequest& request);
    // About every 500 ms and once more when the file closes.
    void Progress(const TRecordingProgress& progress);
    // The record border should be shown or hidden (if it is not already).
    void BorderVisibilityWanted(bool visible);
    // The followed window moved: the record border's new top-left in screen pixels.
    void BorderMoved(int left, int top);
    // A camera recording's newest picture for the preview; `first`: picture 1 came with it.
    void CameraPicture(const QImage& picture, bool first);
    // Once per start, failed or not.
    void Ended(const TRecordingEnd& end);

private:
    void EnterPhase(TRecordingPhase phase);
    void BindJobEvents();
    void StartJob();
    void ScreenCastOpened(const QString& error);
    void RaiseStartFailure(const QString& errorText);
    void TakeCameraPicture();
    void RaiseEnd(TRecordingEnd end);

    std::unique_ptr<TRecordingJob> FJob;
    TRecordingState FState;
    TRecordingRequest FRequest;
    TPreviewPictureMailbox FCameraPictures;
    bool FWindowClosed = false; // the recorded window was closed: the recording stopped
    // The screen cast of a start under way.
    std::unique_ptr<TScreenCastOpening> FOpening;
    bool FOpeningStopped = false; // Stop withdrew the desktop's question: no error to tell
};
