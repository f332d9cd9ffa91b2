/*
 * Runs one recording at a time and reports it through signals. Start either begins the job at once
 * or, for a screen cast, first opens the screen asynchronously and begins the job when
 * ScreenCastOpened is called. Every command checks the phase before acting, and events from the
 * job come back through the handlers set in BindJobEvents. A recording or a failed start finishes
 * in RaiseEnd, except when FinishNow drops it silently.
 */
#include "control/recording_session.h"

#include "control/screen_cast_opening.h"
#include "lang/public_texts.h"
#include "media/frame_canvas.h"

#include <utility>

TRecordingSession::TRecordingSession(QObject* parent)
    : QObject(parent), FJob(std::make_unique<TRecordingJob>()) {
    BindJobEvents();
}

TRecordingSession::~TRecordingSession() {
    FinishNow();
}

// The job raises its events on the UI thread, only while their recording runs.
void TRecordingSession::BindJobEvents() {
    TRecordingJob& job = *FJob;
    job.OnProgress = [this](const TRecordingProgress& progress) {
        Q_EMIT Progress(progress);
        if (progress.LimitReached)
            PostStop(); // after this event, not inside it
    };
    job.OnTerminate = [this](const TTerminateInfo& info) {
        // A task index of 0 or more concerns a single task; only a negative one ends the
        // recording.
        if (info.TaskIndex >= 0)
            return;
        EnterPhase(TRecordingPhase::Ended);
        TRecordingEnd end;
        if (info.Exception)
            end.ErrorText = TRecordingJob::ErrorText(RecordingEndedWithError, info.ExceptionMsg);
        if (!info.Notices.isEmpty())
            end.NoticeText = PublicTexts.SoundInputLost + QLatin1Char('\n') +
                             info.Notices.join(QLatin1Char('\n'));
        end.FrameLog = FJob->FrameLog();
        RaiseEnd(std::move(end));
    };
    job.OnBorderVisible = [this](bool visible) { Q_EMIT BorderVisibilityWanted(visible); };
    job.OnBorderMove = [this](int left, int top) { Q_EMIT BorderMoved(left, top); };
    // Nothing is left to record: the recording ends as if stopped, and the end says why.
    job.OnFollowedWindowGone = [this] {
        // Set before the stop is posted, so that RaiseEnd finds it when the job has ended.
        FWindowClosed = true;
        PostStop();
    };
    // Camera pictures come on the encoder's thread: a copy goes to the UI thread; the recorded
    // picture stays as it is. A picture not shown yet is replaced by the newer one.
    job.OnVideoInputHook = [this](THookInfo& hookInfo) {
        if (!hookInfo.Bitmap)
            return;
        QImage copy = hookInfo.Bitmap->Image().copy();
        // Only a picture put into an empty slot posts a take, so however fast pictures come, one
        // waiting call serves them all.
        if (FCameraPictures.Put(std::move(copy), static_cast<long long>(hookInfo.FrameNumber)))
            FJob->Post([this] { TakeCameraPicture(); });
    };
}

// The state changes before the signal, because listeners read Commands() in their handler.
void TRecordingSession::EnterPhase(TRecordingPhase phase) {
    FState.Enter(phase);
    Q_EMIT PhaseChanged(phase);
}

void TRecordingSession::RaiseEnd(TRecordingEnd end) {
    end.FileName = FRequest.OutputFileName;
    end.Mode = FRequest.Mode;
    // Read and reset in one step, so the next recording does not inherit it. The closing notice is
    // added only to a successful end and stands before other notices.
    end.WindowClosed = std::exchange(FWindowClosed, false);
    if (end.WindowClosed && end.Succeeded()) {
        const QString closed = QStringLiteral(u"录制的窗口已关闭，录制已自动停止。");
        end.NoticeText = end.NoticeText.isEmpty() ? closed : closed + u'\n' + end.NoticeText;
    }
    Q_EMIT Ended(end);
}

// True means started or still opening. An opening can fail later, which is then reported through
// Ended with Started false.
bool TRecordingSession::Start(const TRecordingRequest& request) {
    if (!FState.Commands().Start || Running())
        return false;
    // Leaves the phase of the previous recording, so listeners see Ready before anything new.
    if (FState.Phase() != TRecordingPhase::Ready)
        EnterPhase(TRecordingPhase::Ready);
    FCameraPictures.Clear();
    FRequest = request;
    if (IsScreenMode(FRequest.Mode)) {
        std::unique_ptr<IScreenGrabber> screen =
            CreateScreenGrabber(TRecordingJob::ScreenGrabberSettingsOfUser());
        if (screen && screen->IsScreenCast()) {
            FOpening = std::make_unique<TScreenCastOpening>(
                std::move(screen), TRecordingJob::CaptureStartOf(FRequest));
            connect(FOpening.get(), &TScreenCastOpening::Finished, this,
                    &TRecordingSession::ScreenCastOpened);
            FOpeningStopped = false;
            EnterPhase(TRecordingPhase::Opening);
            return true;
        }
        // A screen read directly needs no opening: the recording reads this one.
        if (screen)
            FJob->UseOpenedScreen(std::move(screen));
    }
    StartJob();
    // A failed start has already raised its end inside StartJob; the job's state tells the caller
    // which it was.
    return FJob->Working();
}

void TRecordingSession::ScreenCastOpened(const QString& error) {
    // Emptied first, so that Running() and Stop() see no opening while the outcome is handled.
    std::unique_ptr<TScreenCastOpening> opening = std::move(FOpening);
    if (!error.isEmpty()) {
        // Stopped by the user, the opening ends with an empty error text; otherwise the text tells
        // the cause.
        RaiseStartFailure(std::exchange(FOpeningStopped, false)
                              ? QString()
                              : TRecordingJob::ErrorText(RecordingFrameTaskFailed, error));
        return;
    }
    FJob->UseOpenedScreen(opening->TakeScreen());
    StartJob();
}

void TRecordingSession::RaiseStartFailure(const QString& errorText) {
    EnterPhase(TRecordingPhase::Ready);
    TRecordingEnd end;
    end.Started = false;
    end.ErrorText = errorText;
    RaiseEnd(std::move(end));
}

void TRecordingSession::StartJob() {
    const bool started = FJob->Start(FRequest, [this] {
        // The phase comes first, so the toolbar has its buttons and blink interval set before
        // Starting places and shows it.
        EnterPhase(TRecordingPhase::Recording);
        Q_EMIT Starting(FRequest);
    });
    if (!started)
        RaiseStartFailure(FJob->LastError().Text);
}

void TRecordingSession::Pause() {
    if (!FState.Commands().Pause)
        return;
    EnterPhase(TRecordingPhase::Paused);
    FJob->Pause();
}

void TRecordingSession::Resume() {
    if (!FState.Commands().Resume)
        return;
    EnterPhase(TRecordingPhase::Recording);
    FJob->Resume();
}

void TRecordingSession::TogglePause() {
    if (FState.Commands().Pause)
        Pause();
    else if (FState.Commands().Resume)
        Resume();
}

void TRecordingSession::Stop() {
    // While opening there is no running job to stop, so the opening is cancelled and the phase is
    // left to ScreenCastOpened.
    if (FOpening) {
        FOpeningStopped = true;
        FOpening->Cancel(); // Finished follows, failed
        return;
    }
    if (!FState.Commands().Stop)
        return;
    EnterPhase(TRecordingPhase::Stopping);
    FJob->Stop(false);
}

void TRecordingSession::PostStop() {
    // Stop() checks the phase when it runs, as it may have changed since the post.
    FJob->Post([this] { Stop(); });
}

void TRecordingSession::FinishNow() {
    // A start under way is dropped without its end: ready again, quietly.
    if (std::exchange(FOpening, nullptr))
        FState.Enter(TRecordingPhase::Ready);
    // Detached before the stop, so that the ending job does not call handlers of a session being
    // destroyed.
    FJob->DetachEvents();
    FJob->Stop(true);
}

bool TRecordingSession::Running() const {
    return FOpening || FJob->Working();
}

void TRecordingSession::TakeCameraPicture() {
    // Empty when Start cleared the slot after this call was posted; nothing is raised then.
    if (std::optional<TPreviewPictureMailbox::TDelivery> delivery = FCameraPictures.Take())
        Q_EMIT CameraPicture(delivery->Picture, delivery->FirstPicture);
}
