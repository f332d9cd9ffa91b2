#include "control/recording_session.h"

#include "lang/public_texts.h"
#include "media/frame_canvas.h"

#include <QTimer>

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
    // Camera pictures come on the encoder's thread: a copy goes to the UI thread; the recorded
    // picture stays as it is. A picture not shown yet is replaced by the newer one.
    job.OnVideoInputHook = [this](THookInfo& hookInfo) {
        if (!hookInfo.Bitmap)
            return;
        QImage copy = hookInfo.Bitmap->Image().copy();
        if (FCameraPictures.Put(std::move(copy), static_cast<long long>(hookInfo.FrameNumber)))
            FJob->Post([this] { TakeCameraPicture(); });
    };
}

void TRecordingSession::EnterPhase(TRecordingPhase phase) {
    FState.Enter(phase);
    Q_EMIT PhaseChanged(phase);
}

void TRecordingSession::RaiseEnd(TRecordingEnd end) {
    end.FileName = FRequest.OutputFileName;
    end.Mode = FRequest.Mode;
    Q_EMIT Ended(end);
}

bool TRecordingSession::Start(const TRecordingRequest& request) {
    if (!FState.Commands().Start || FJob->Working())
        return false;
    if (FState.Phase() != TRecordingPhase::Ready)
        EnterPhase(TRecordingPhase::Ready);
    FCameraPictures.Clear();
    FRequest = request;
    const bool started = FJob->Start(FRequest, [this] {
        EnterPhase(TRecordingPhase::Recording);
        Q_EMIT Starting(FRequest);
    });
    if (!started) {
        EnterPhase(TRecordingPhase::Ready);
        TRecordingEnd end;
        end.Started = false;
        end.ErrorText = FJob->LastError().Text;
        RaiseEnd(std::move(end));
        return false;
    }
    // The recording goes on without the picture; the user learns why it is missing.
    if (WatermarkImageUnreadable(FRequest, FJob->WatermarkBmp()))
        QTimer::singleShot(0, this, [this, file = FRequest.Watermark.ImageFileName] {
            Q_EMIT Warning(WatermarkImageUnreadableText(file));
        });
    return true;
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
    if (!FState.Commands().Stop)
        return;
    EnterPhase(TRecordingPhase::Stopping);
    FJob->Stop(false);
}

void TRecordingSession::PostStop() {
    FJob->Post([this] { Stop(); });
}

void TRecordingSession::FinishNow() {
    FJob->DetachEvents();
    FJob->Stop(true);
}

bool TRecordingSession::Running() const {
    return FJob->Working();
}

void TRecordingSession::TakeCameraPicture() {
    if (std::optional<TPreviewPictureMailbox::TDelivery> delivery = FCameraPictures.Take())
        Q_EMIT CameraPicture(delivery->Picture, delivery->FirstPicture);
}
