#include "engine/recording_job.h"

#include "engine/build_output_options.h"
#include "engine/frame_composer.h"
#include "engine/frame_pacer.h"
#include "engine/recording_notes.h"
#include "engine/watermark_painter.h"
#include "lang/message_texts.h"
#include "lang/public_texts.h"
#include "media/ff_encoder.h"
#include "media/ffmpeg_libraries.h"
#include "media/frame_canvas.h"
#include "media/frame_input_adapter.h"
#include "media/live_devices.h"
#include "media/main_thread_queue.h"
#include "media/pause_flag.h"
#include "options/audio_device_values.h"
#include "options/help_pages.h"
#include "options/text_extent.h"
#include "platform/capture_devices.h"
#include "platform/screen_grabber.h"
#include "platform/window_queries.h"

#include <QFileInfo>
#include <atomic>
#include <mutex>

namespace {

constexpr int EncoderThreadCount = 10;

// How long a recording that starts with its first picture lets the sound inputs connect first,
// so that the sound runs when the picture is grabbed; a slower server costs the sound's start,
// not the picture's.
constexpr std::chrono::milliseconds SoundStartWait{200};

// What queued events check on the owner thread before they run; outlives the job.
struct TEventRoute {
    std::atomic<bool> JobAlive{true};
    std::atomic<bool> Detached{false};
    std::atomic<uint64_t> Current{0}; // the recording whose events are delivered
    std::atomic<uint64_t> Ended{0};   // the last recording whose final report was delivered

    bool Delivers(uint64_t recording) const {
        return JobAlive && !Detached && recording == Current && recording != Ended;
    }
};

TInputOptions InputOptions(const QString& options) {
    TInputOptions o;
    o.Options = options;
    return o;
}

} // namespace

struct TRecordingJob::TImpl {
    explicit TImpl(TRecordingJob& owner) : Owner(owner) {}

    TRecordingJob& Owner;

    // Fixed by Start while no recording runs; read by the encoder's threads afterwards.
    TRecordingRequest Request;
    TRecordMode RecordMode = TRecordMode::Area;
    TCaptureGeometry Geometry;
    TRecordLimits Limits;
    int64_t TestTimeLimit = 0;
    bool FrameLogEnabled = false;
    std::unique_ptr<TFramePacer> Pacer;
    std::unique_ptr<TFrameComposer> Composer;
    std::unique_ptr<IScreenGrabber> OpenedScreen; // for the next Start
    TRecordingError Error;
    TTextExtent OwnTextExtent; // for requests that bring no cache

    mutable std::mutex WatermarkMutex; // the bitmap is freed on the encoder's thread
    QImage WatermarkBmp;

    // The note that lets the next start finish this recording if the process dies.
    std::mutex NoteMutex;
    std::unique_ptr<TRecordingNote> Note;
    void SetNote(std::unique_ptr<TRecordingNote> note) {
        std::lock_guard lock(NoteMutex);
        Note = std::move(note);
    }

    // FPauseFlag: read by the default sound input on its own thread.
    TPauseFlag PauseFlag;
    std::atomic<bool> Ended{false}; // the final termination report of the last start came
    std::shared_ptr<TEventRoute> Route = std::make_shared<TEventRoute>();
    std::shared_ptr<TRecordingClock> Clock; // of the current recording

    // Destroyed in reverse order: the encoder stops before the adapter goes.
    TFrameInputAdapter FIA;
    TFFEncoder FFEncoder;

    bool SetError(int code, const QString& encoderMessage) {
        Error.Code = code;
        Error.EncoderMessage = encoderMessage;
        Error.Text = ErrorText(code, encoderMessage);
        return false;
    }
    // A failed start releases the screen connection it may have opened.
    bool Fail(int code, const QString& encoderMessage = QString()) {
        Composer.reset();
        return SetError(code, encoderMessage);
    }

    // A failed step leaves no task behind, so no device stays open until the next start.
    bool FailAndRemove(int taskIndex, int code) {
        const QString message = FFEncoder.LastErrMsg();
        FFEncoder.RemoveTask(taskIndex);
        SetNote(nullptr);
        return Fail(code, message);
    }

    QString DefaultAudioInput() const {
        return QStringLiteral("-f gdicapture -pause_pointer ") + PauseFlag.IdText() +
               QStringLiteral(" -ar 44100") + QStringLiteral(" -ac 2") +
               QStringLiteral(" -sample_fmt s16");
    }

    bool AddDefaultAudio(int task, int code) {
        PauseFlag.Set(0);
        if (FFEncoder.AddInput(task, QStringLiteral("audio=-1"),
                               InputOptions(DefaultAudioInput())) < 0)
            return FailAndRemove(task, code);
        return true;
    }

    // A sound input of its own in `task`: the default one or a named one, raised to full
    // volume first; a failure gives `code`.
    bool AddSoundInput(int task, const QString& audio, int code) {
        if (audio == AudioValueDefault)
            return AddDefaultAudio(task, code);
        RaiseInputVolume(audio);
        if (FFEncoder.AddInput(
                task, QStringLiteral("audio=") + audio,
                InputOptions(QStringLiteral("-f dshow -fpsprobesize 0 -probesize 32"))) < 0)
            return FailAndRemove(task, code);
        return true;
    }

    // The sound inputs of AddInputs, connected now.
    TPreparedSoundInputs PrepareSoundInputs() const {
        TPreparedSoundInputs prepared;
        for (const QString& audio : {Request.AudioDevice, SecondAudioInput(Request)})
            if (!audio.isEmpty() && audio != AudioValueNone && audio != AudioValueDisabled)
                prepared.Add(audio == AudioValueDefault ? QString() : audio);
        return prepared;
    }

    bool AddInputs(int& task) {
        const QString& audio = Request.AudioDevice;
        // Recorded together with `audio`: an input of its own, mixed by the encoder.
        const QString second = SecondAudioInput(Request);
        if (RecordMode == TRecordMode::Camera) {
            QString name = QStringLiteral("video=") + Request.CameraDevice;
            // With a second input the camera's sound input is one of its own too, so that
            // either may fail without ending the pictures.
            if (!IsReservedAudioValue(audio) && second.isEmpty()) {
                name += QStringLiteral(":audio=") + audio;
                RaiseInputVolume(audio);
            }
            task = FFEncoder.AddTask(
                name, InputOptions(QStringLiteral("-f dshow -fpsprobesize 0 -probesize 32")));
            if (task < 0)
                return Fail(RecordingCameraTaskFailed, FFEncoder.LastErrMsg());
            if (second.isEmpty())
                return audio != AudioValueDefault ||
                       AddDefaultAudio(task, RecordingCameraAudioFailed);
            // The codes of one input: a named one was part of the camera's task.
            const auto code = [](const QString& value) {
                return value == AudioValueDefault ? RecordingCameraAudioFailed
                                                  : RecordingCameraTaskFailed;
            };
            return AddSoundInput(task, audio, code(audio)) &&
                   AddSoundInput(task, second, code(second));
        }

        const QString options =
            QStringLiteral("-f frameinput -re") + QStringLiteral(" -input_type canvas") +
            QStringLiteral(" -pix_fmt bgr24") + QStringLiteral(" -r ") +
            FrameRateText(Request.FrameRate) +
            QString::asprintf(" -s %dx%d", Geometry.FrameWidth, Geometry.FrameHeight);
        task = FFEncoder.AddTask(FIA.IdText(), InputOptions(options));
        if (task < 0)
            return Fail(RecordingFrameTaskFailed, FFEncoder.LastErrMsg());
        if (audio == AudioValueNone || audio == AudioValueDisabled)
            return true;
        const auto code = [](const QString& value) {
            return value == AudioValueDefault ? RecordingDefaultAudioFailed
                                              : RecordingNamedAudioFailed;
        };
        return AddSoundInput(task, audio, code(audio)) &&
               (second.isEmpty() || AddSoundInput(task, second, code(second)));
    }

    // Any thread: `call` runs on the owner thread unless the recording that runs now has ended,
    // another has started or the events were detached by then.
    void Raise(std::function<void()> call) {
        if (Route->Detached)
            return;
        TMainThreadQueue::Post(
            [route = Route, recording = Route->Current.load(), call = std::move(call)] {
                if (route->Delivers(recording))
                    call();
            });
    }

    void BindEvents() {
        FFEncoder.TriggerEventInMainThread = false;
        FFEncoder.ThreadPriority = TThreadPriority::Highest;
        FIA.TriggerEventInMainThread = false;
        FIA.OnReadFrameCanvas = [this](TFrameInputAdapter& sender, TFrameCanvas& canvas,
                                       const TInputFrameInfo& info) {
            return Owner.FIAReadFrameCanvas(sender, canvas, info);
        };
        FFEncoder.OnProgress = [this](TFFEncoder&, const TProgressInfo& info) {
            EncoderProgress(info);
        };
        FFEncoder.OnTerminate = [this](TFFEncoder&, const TTerminateInfo& info) {
            EncoderTerminate(info);
        };
        FFEncoder.OnVideoInputHook = [this](TFFEncoder&, THookInfo& info) {
            if (!Route->Detached && RecordMode == TRecordMode::Camera && Owner.OnVideoInputHook)
                Owner.OnVideoInputHook(info);
        };
    }

    void RaiseBorderVisible(bool visible) {
        Raise([this, visible] {
            if (Owner.OnBorderVisible)
                Owner.OnBorderVisible(visible);
        });
    }

    void EncoderProgress(const TProgressInfo& info) {
        RaiseBorderVisible(RecordMode == TRecordMode::Area || RecordMode == TRecordMode::Window);
        TRecordingProgress p;
        p.Info = info;
        p.Text = FormatRecordProgress(info.CurrentDuration, info.CurrentSize);
        p.LimitReached = Limits.Reached(info.CurrentDuration, info.CurrentSize);
        Raise([this, p] {
            if (Owner.OnProgress)
                Owner.OnProgress(p);
        });
    }

    void EncoderTerminate(const TTerminateInfo& info) {
        if (info.TaskIndex >= 0)
            return;
        {
            std::lock_guard lock(WatermarkMutex);
            WatermarkBmp = QImage();
        }
        // Every task has ended, so the frame handler is done with the screen connection and
        // its shared memory; an idle program does not keep them.
        Composer.reset();
        // The file is finished (or its failure is reported): nothing is left to recover.
        SetNote(nullptr);
        Ended = true;
        Raise([this, info, recording = Route->Current.load()] {
            Route->Ended = recording;
            if (Owner.OnTerminate)
                Owner.OnTerminate(info);
        });
    }
};

TRecordingJob::TRecordingJob() : FImpl(std::make_unique<TImpl>(*this)) {
    FImpl->BindEvents();
}

TRecordingJob::~TRecordingJob() {
    DetachEvents();
    FImpl->FFEncoder.Stop(true);
    FImpl->Route->JobAlive = false;
}

bool TRecordingJob::Start(const TRecordingRequest& request,
                          const std::function<void()>& beforeEncoderStart) {
    TImpl& d = *FImpl;
    d.Error = TRecordingError();
    const bool screen = IsScreenMode(request.Mode);
    // The running recording keeps its parts: its frame handler is using them.
    if (d.FFEncoder.Working())
        return d.SetError(screen ? RecordingFrameTaskFailed : RecordingCameraTaskFailed,
                          QStringLiteral("A recording is already running"));
    std::unique_ptr<IScreenGrabber> opened = std::move(d.OpenedScreen);
    d.Request = request;
    const TRecordingRequest& r = d.Request;
    d.RecordMode = r.Mode;
    d.Composer.reset();
    d.Pacer.reset();
    // The encoder's tasks and the frame pacing run on this one clock, which Pause holds.
    d.Clock = std::make_shared<TRecordingClock>();
    // FFmpeg, where it is loaded on first use, loads while the first picture is grabbed.
    if (r.FirstPictureAtStart)
        StartLoadingFfmpegLibraries();
    TPreparedSoundInputs sound; // taken over by AddInputs below

    // The frame log, when the store folder holds the switch file.
    d.FrameLogEnabled = QFileInfo::exists(r.StoreDir + QStringLiteral("/0-test.txt"));

    // Geometry; screen recordings measure the screen and the chosen window.
    std::unique_ptr<IScreenGrabber> grabber;
    std::unique_ptr<IWindowQueries> windows; // the recorded window's place, read per frame
    TCaptureGeometryInput in;
    in.RecordMode = r.Mode;
    in.Record = r.Record;
    in.Capture = r.Capture.value_or(r.Record);
    in.RecordWindowHandle = r.RecordWindow;
    in.VideoSize = r.VideoSize;
    in.OutputWidth = r.OutputSize.width();
    in.OutputHeight = r.OutputSize.height();
    if (screen && opened) {
        grabber = std::move(opened);
    } else if (screen) {
        grabber = CreateScreenGrabber(ScreenGrabberSettingsOfUser());
        // A screen cast opens here, one per recording; the desktop may ask the user first.
        QString captureError;
        if (grabber && !grabber->StartCapture(CaptureStartOf(r), captureError))
            return d.Fail(RecordingFrameTaskFailed, captureError);
    }
    if (screen) {
        const TScreenRect monitor = grabber ? grabber->PrimaryMonitor() : TScreenRect{};
        if (monitor.Width <= 0 || monitor.Height <= 0)
            return d.Fail(RecordingFrameTaskFailed, QStringLiteral("The screen cannot be read"));
        in.ScreenLeft = monitor.Left;
        in.ScreenTop = monitor.Top;
        in.ScreenWidth = monitor.Width;
        in.ScreenHeight = monitor.Height;
        if (r.Mode == TRecordMode::Window)
            windows = CreateWindowQueries();
        TScreenRect windowRect;
        if (r.Mode == TRecordMode::Window && grabber->IsScreenCast())
            in.RecordWindowRect = monitor; // the cast's stream is the chosen window
        else if (r.Mode == TRecordMode::Window && r.RecordWindow != NoWindow && windows &&
                 windows->WindowRect(r.RecordWindow, windowRect))
            in.RecordWindowRect = windowRect;
    }
    d.Geometry = ComputeCaptureGeometry(in);

    // Watermarks: the image is loaded once per recording; whether the text is drawn is fixed.
    const QString& imageFile = r.Watermark.ImageFileName;
    {
        QImage bitmap;
        if (!imageFile.isEmpty() && QFileInfo(imageFile).isFile())
            bitmap.load(imageFile);
        std::lock_guard lock(d.WatermarkMutex);
        d.WatermarkBmp = bitmap;
    }
    const bool hasTextWatermark = !r.Watermark.TextStr.isEmpty();
    TTextExtent* textExtent = r.TextWatermarkExtent ? r.TextWatermarkExtent : &d.OwnTextExtent;
    textExtent->Reset();

    d.Limits = r.Limits;
    if (d.TestTimeLimit > 0)
        d.Limits.MaxRecordTime = d.TestTimeLimit;

    // The frame handler's parts for this recording.
    if (screen) {
        d.Pacer = std::make_unique<TFramePacer>(r.FrameRate, d.FrameLogEnabled, d.Clock);
        // The screen read directly, not a screen cast: a cast's stream is the window itself (the
        // portal ends it, not a lookup), and its pictures come when the desktop sends them.
        const bool direct = grabber && !grabber->IsScreenCast();
        if (r.FirstPictureAtStart && direct)
            sound = d.PrepareSoundInputs();
        d.Composer = std::make_unique<TFrameComposer>(std::move(grabber), std::move(windows),
                                                      d.Geometry, r.CursorCapture);
        d.Composer->SetCaptureMovedHandler([&d](int captureLeft, int captureTop) {
            d.Raise([&d, left = captureLeft - 2, top = captureTop - 2] {
                if (d.Owner.OnBorderMove)
                    d.Owner.OnBorderMove(left, top);
            });
        });
        if (direct)
            d.Composer->SetWindowGoneHandler([&d] {
                d.Raise([&d] {
                    if (d.Owner.OnFollowedWindowGone)
                        d.Owner.OnFollowedWindowGone();
                });
            });
        TWatermarkPainter::TSource source = r.WatermarkSource;
        if (!source)
            source = [fixed = r.Watermark] { return fixed; };
        auto painter = std::make_shared<TWatermarkPainter>(WatermarkBmp(), hasTextWatermark,
                                                           std::move(source), textExtent);
        if (painter->HasWork())
            d.Composer->AddOverlayStep(
                [painter](const TCanvasView& canvas, const TScreenRect& picture) {
                    painter->Paint(canvas, picture);
                });
        // Grabbed before FFmpeg is needed and before the inputs and the file are opened: they
        // take tens of milliseconds, more on a busy machine, and the recording starts here.
        if (r.FirstPictureAtStart && direct) {
            sound.WaitRecording(SoundStartWait);
            d.Clock->MarkStart();
            d.Composer->GrabAhead();
        }
    }

    // From here on FFmpeg is needed; it may still be loading.
    if (!d.FFEncoder.LoadAVLib(r.LibAVDir, r.VideoType,
                               ExtraVideoEncoder(r.VideoType, r.VideoCodec)))
        return d.Fail(RecordingLibrariesMissing, d.FFEncoder.LastErrMsg());

    // The frame input is one of the encoder's own devices: nothing to register.
    if (d.FFEncoder.ClearTasks() < 0)
        return d.Fail(screen ? RecordingFrameTaskFailed : RecordingCameraTaskFailed,
                      d.FFEncoder.LastErrMsg());

    int task = -1;
    if (!d.AddInputs(task))
        return false;

    const QString sizeText =
        screen ? QString::asprintf("%dx%d", d.Geometry.FrameWidth, d.Geometry.FrameHeight)
               : QString();
    const TOutputOptionFields fields =
        BuildOutputOptions(r.VideoType, sizeText, r.FrameRate, r.Mode, r.VideoCodec);
    TOutputOptions output;
    output.Options = QString::fromLatin1(fields.Options);
    output.VideoInputHook = fields.VideoInputHook;
    output.ReportAtSize = d.Limits.MaxRecordSize;
    output.ReportAtDurationUs = d.Limits.MaxRecordTime;
    if (d.FFEncoder.SetOutput(task, r.OutputFileName, output) < 0)
        return d.FailAndRemove(task, RecordingOutputFailed);
    {
        QString noteError; // without a note the recording still goes on
        d.SetNote(TRecordingNote::Create(
            RecordingNotesFolder(), QFileInfo(r.OutputFileName).absoluteFilePath(), noteError));
    }

    d.PauseFlag.Set(0);
    // Events still queued from an earlier recording are dropped from here on.
    d.Route->Current.fetch_add(1);
    d.Route->Detached = false;
    d.Ended = false;
    if (beforeEncoderStart)
        beforeEncoderStart();
    int started = 0;
    {
        const TTaskControl::TClockOffer offer(d.Clock);
        started = d.FFEncoder.Start(EncoderThreadCount);
    }
    if (started < 0)
        return d.FailAndRemove(task, screen ? RecordingFrameTaskFailed : RecordingCameraTaskFailed);
    return true;
}

void TRecordingJob::UseOpenedScreen(std::unique_ptr<IScreenGrabber> screen) {
    FImpl->OpenedScreen = std::move(screen);
}

TScreenGrabberSettings TRecordingJob::ScreenGrabberSettingsOfUser() {
    TScreenGrabberSettings settings;
    settings.StateFile = UserStateFile(); // where a screen cast keeps its permission
    return settings;
}

TCaptureStart TRecordingJob::CaptureStartOf(const TRecordingRequest& request) {
    return {request.Mode == TRecordMode::Window, request.CursorCapture};
}

const TRecordingError& TRecordingJob::LastError() const {
    return FImpl->Error;
}

void TRecordingJob::Pause() {
    if (!FImpl->FFEncoder.Working())
        return;
    FImpl->FFEncoder.Pause(); // holds the recording's clock, and with it the frame pacing
    FImpl->PauseFlag.Set(1);
}

void TRecordingJob::Resume() {
    if (!FImpl->FFEncoder.Working())
        return;
    FImpl->FFEncoder.Resume();
    FImpl->PauseFlag.Set(0);
}

void TRecordingJob::Stop(bool waitForStop) {
    FImpl->FFEncoder.Stop(waitForStop);
}

void TRecordingJob::DetachEvents() {
    FImpl->Route->Detached = true;
    FImpl->FFEncoder.DetachEvents();
}

void TRecordingJob::Post(std::function<void()> call) {
    FImpl->Raise(std::move(call));
}

bool TRecordingJob::Working() const {
    return FImpl->FFEncoder.Working();
}

bool TRecordingJob::Paused() const {
    return FImpl->FFEncoder.Paused();
}

int32_t TRecordingJob::PauseFlag() const {
    return FImpl->PauseFlag.Get();
}

TRecordMode TRecordingJob::RecordMode() const {
    return FImpl->RecordMode;
}

const TCaptureGeometry& TRecordingJob::Geometry() const {
    return FImpl->Geometry;
}

void TRecordingJob::SetTimeLimitForTesting(int64_t microseconds) {
    FImpl->TestTimeLimit = microseconds;
}

TRecordLimits TRecordingJob::Limits() const {
    return FImpl->Limits;
}

bool TRecordingJob::FrameLogEnabled() const {
    return FImpl->FrameLogEnabled;
}

QImage TRecordingJob::WatermarkBmp() const {
    std::lock_guard lock(FImpl->WatermarkMutex);
    return FImpl->WatermarkBmp;
}

std::optional<QByteArray> TRecordingJob::FrameLog() const {
    if (!FImpl->FrameLogEnabled || !FImpl->Pacer || !FImpl->Ended)
        return std::nullopt;
    return FImpl->Pacer->FrameLog();
}

TFFEncoder& TRecordingJob::Encoder() {
    return FImpl->FFEncoder;
}

int TRecordingJob::FIAReadFrameCanvas(TFrameInputAdapter&, TFrameCanvas& canvas,
                                      const TInputFrameInfo& frameInfo) {
    TImpl& d = *FImpl;
    if (!d.Pacer || !d.Composer)
        return 0;
    const int64_t n = frameInfo.FrameNumber;
    const bool due = d.Pacer->FrameIsDue(n);
    if (n <= 1)
        d.RaiseBorderVisible(d.RecordMode == TRecordMode::Area);
    if (!due)
        return 0; // the canvas keeps the previous picture
    TCanvasView view;
    view.Data = canvas.Data();
    view.Width = canvas.Width();
    view.Height = canvas.Height();
    view.BytesPerLine = canvas.BytesPerLine();
    d.Composer->ComposeFrame(view);
    return 0;
}

QString TRecordingJob::ErrorText(int code, const QString& message, TReader reader) {
    QString text = PublicTexts.ErrorCode + u':' + QString::number(code) + u'.';
    switch (code) {
    case RecordingCameraAudioFailed:
    case RecordingDefaultAudioFailed:
    case RecordingNamedAudioFailed:
        return text;
    default:
        return text + u' ' + (reader == TReader::Window ? InterfaceMessage(message) : message);
    }
}
