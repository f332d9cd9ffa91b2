#include "cli/command_line_recorder.h"

#include "engine/frame_log.h"
#include "lang/built_in_texts.h"
#include "lang/public_texts.h"
#include "options/audio_device_values.h"
#include "options/file_naming.h"
#include "options/font_text.h"
#include "options/options.h"
#include "options/options_store.h"
#include "options/runtime_values.h"
#include "options/start_up.h"
#include "options/store_dir.h"
#include "options/video_codec.h"
#include "options/watermark_settings.h"
#include "platform/file_system.h"
#include "platform/screen_grabber.h"
#include "platform/window_queries.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unistd.h>

namespace {

void PrintError(const QString& text) {
    std::fputs((text + u'\n').toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
}

} // namespace

TCommandLineRecorder::TCommandLineRecorder(QObject* parent)
    : QObject(parent), FJob(std::make_unique<TRecordingJob>()),
      FTerminal(::isatty(STDERR_FILENO) == 1) {
    // The job raises its events on this thread.
    FJob->OnProgress = [this](const TRecordingProgress& progress) { ShowProgress(progress); };
    FJob->OnTerminate = [this](const TTerminateInfo& info) { RecordingEnded(info); };
}

TCommandLineRecorder::~TCommandLineRecorder() {
    // No event may reach this object after it is gone.
    FJob->DetachEvents();
    FJob->Stop(true);
}

void TCommandLineRecorder::LoadSettings() {
    PrepareSettings(QGuiApplication::font(), false);
    LoadOptions();
    PublicTexts = TPublicTexts::Lookup(TTextTable(ChineseTextLines()));
}

bool TCommandLineRecorder::Fail(const QString& message) {
    PrintError(message);
    FExitCode = 1;
    return false;
}

// The arguments over a copy of the loaded settings; the program's records stay as loaded.
bool TCommandLineRecorder::BuildRequest(const TRecordArguments& a, TRecordingRequest& request) {
    TOptions o = Options();
    o.CursorCapture = a.CursorCapture;
    if (a.Audio)
        o.AudioDevices = *a.Audio;
    else if (o.AudioDevices.isEmpty())
        o.AudioDevices = AudioValueNone;
    if (a.SecondAudio)
        o.SecondAudioDevices = *a.SecondAudio;
    if (a.VideoType)
        o.VideoType = *a.VideoType;
    if (a.VideoCodec)
        o.VideoCodec = VideoCodecValue(*a.VideoCodec);
    if (a.VideoCodec == TVideoCodec::H264 && !FormatTakesH264(o.VideoType))
        return Fail(H264FormatError(o.VideoType));
    if (a.VideoRate)
        o.VideoRate = *a.VideoRate;
    if (a.VideoSize)
        o.VideoSize = *a.VideoSize;
    if (a.LimitVideoTime)
        o.LimitVideoTime = *a.LimitVideoTime;
    if (a.LimitVideoSize)
        o.LimitVideoSize = *a.LimitVideoSize;
    if (a.RecordMode == TRecordMode::Camera)
        o.VideoDevices = a.Camera;
    request = BuildRecordingRequest(a.RecordMode, o, Runtime());
    // The duration counts recorded time, as the time limit does: a clock started here would
    // also count the wait for the first picture and give a short file.
    if (a.DurationSeconds > 0) {
        const int64_t us = std::llround(a.DurationSeconds * 1e6);
        TRecordLimits& limits = request.Limits;
        limits.MaxRecordTime = limits.MaxRecordTime > 0 ? std::min(limits.MaxRecordTime, us) : us;
    }
    // The settings dialog is not there to change them: the watermarks stay as loaded.
    request.WatermarkSource = nullptr;
    // No window of ours is on the screen: the recording starts with the command.
    request.FirstPictureAtStart = true;

    switch (a.RecordMode) {
    case TRecordMode::Area: {
        request.Record = a.Area;
        // What lies off the screen would be recorded black: an area must be on it.
        const std::unique_ptr<IScreenGrabber> grabber = CreateScreenGrabber();
        if (!grabber || grabber->IsScreenCast())
            break;
        const QSize screen = grabber->ScreenSize();
        const TScreenRect& r = a.Area;
        if (screen.isValid() &&
            !QRect(QPoint(), screen).contains(QRect(r.Left, r.Top, r.Width, r.Height)))
            return Fail(QStringLiteral("The area %1,%2,%3,%4 is not on the screen (%5x%6)")
                            .arg(r.Left)
                            .arg(r.Top)
                            .arg(r.Width)
                            .arg(r.Height)
                            .arg(screen.width())
                            .arg(screen.height()));
        break;
    }
    case TRecordMode::Window: {
        const std::unique_ptr<IScreenGrabber> grabber = CreateScreenGrabber();
        TScreenRect rect;
        if (!grabber)
            return Fail(QStringLiteral("The X display cannot be opened"));
        if (grabber->IsScreenCast()) {
            // The desktop's own dialog chooses the window; the start says if it offers none.
            request.RecordWindow = TWindowHandle(a.Window);
            break;
        }
        const std::unique_ptr<IWindowQueries> windows = CreateWindowQueries();
        if (!windows || !windows->WindowRect(a.Window, rect))
            return Fail(QStringLiteral("There is no window with the id %1 (0x%2)")
                            .arg(a.Window)
                            .arg(a.Window, 0, 16));
        request.RecordWindow = TWindowHandle(a.Window);
        request.Capture = rect;
        break;
    }
    case TRecordMode::FullScreen: {
        const std::unique_ptr<IScreenGrabber> grabber = CreateScreenGrabber();
        // A screen cast learns the monitor's size when the recording starts it.
        if (grabber && grabber->IsScreenCast())
            break;
        request.Record = grabber ? grabber->PrimaryMonitor() : TScreenRect{};
        if (request.Record.Width <= 0 || request.Record.Height <= 0)
            return Fail(QStringLiteral("The X display cannot be opened"));
        break;
    }
    case TRecordMode::Camera:
        break;
    }

    if (!a.Output.isEmpty()) {
        request.OutputFileName = QFileInfo(a.Output).absoluteFilePath();
    } else {
        QDir().mkpath(o.StoreDir);
        request.OutputFileName = MakeOutputFileName(o.StoreDir, VideoTypeExtension(o.VideoType));
    }
    if (QFileInfo::exists(request.OutputFileName))
        return Fail(QStringLiteral("%1 already exists").arg(request.OutputFileName));
    return true;
}

bool TCommandLineRecorder::Start(const TRecordArguments& arguments) {
    FExitCode = 0;
    TRecordingRequest request;
    if (!BuildRequest(arguments, request))
        return false;
    FOutputFileName = request.OutputFileName;
    if (!FJob->Start(request)) {
        const TRecordingError& e = FJob->LastError();
        const QString text =
            TRecordingJob::ErrorText(e.Code, e.EncoderMessage, TRecordingJob::TReader::Terminal);
        PrintError(text);
        if (!e.EncoderMessage.isEmpty() && !text.contains(e.EncoderMessage))
            PrintError(e.EncoderMessage);
        FExitCode = 1;
        return false;
    }
    if (WatermarkImageUnreadable(request, FJob->WatermarkBmp()))
        PrintError(QStringLiteral("The watermark image %1 cannot be read; recording without it")
                       .arg(request.Watermark.ImageFileName));
    return true;
}

void TCommandLineRecorder::RequestStop() {
    if (FStopping || !FJob->Working())
        return;
    FStopping = true;
    FJob->Stop(false); // the end comes as the termination report
}

void TCommandLineRecorder::ShowProgress(const TRecordingProgress& progress) {
    if (progress.LimitReached)
        RequestStop();
    if (FTerminal) {
        // One line, rewritten; blanks cover a longer earlier text.
        const QString padding(std::max(0, FLastWidth - int(progress.Text.size())), u' ');
        FLastWidth = int(progress.Text.size());
        std::fputs(("\r" + progress.Text + padding).toLocal8Bit().constData(), stderr);
        std::fflush(stderr);
        FLastPrinted = progress.Text;
        return;
    }
    // One line per second of recording.
    const QString time = progress.Text.left(progress.Text.indexOf(u' '));
    if (time == FLastPrinted)
        return;
    FLastPrinted = time;
    PrintError(progress.Text);
}

bool TCommandLineRecorder::WriteFrameLog() {
    const std::optional<QByteArray> log = FJob->FrameLog();
    if (!log)
        return true;
    QString error;
    if (!SaveFrameLog(*log, FOutputFileName, &error)) {
        PrintError(error);
        return false;
    }
    int marked = 0;
    QStringList skipped;
    for (qsizetype n = 2; n < log->size() && log->at(n) != 0; ++n) {
        ++marked;
        if (log->at(n) == 1)
            skipped << QString::number(n);
    }
    QString line = QStringLiteral("Frame log: %1 frames after the first, %2 skipped")
                       .arg(marked)
                       .arg(skipped.size());
    if (!skipped.isEmpty())
        line += QStringLiteral(": ") + (skipped.size() > 50
                                            ? skipped.mid(0, 50).join(u' ') + QStringLiteral(" ...")
                                            : skipped.join(u' '));
    PrintError(line + QStringLiteral(" (") + FrameLogFileName(FOutputFileName) +
               QStringLiteral(")"));
    return true;
}

void TCommandLineRecorder::RecordingEnded(const TTerminateInfo& info) {
    if (FTerminal && FLastWidth > 0)
        std::fputs("\n", stderr);
    // The job is still winding down its threads; wait so that the frame log is complete.
    FJob->Stop(true);
    // Said once, at the end, also when the recording failed afterwards for another reason.
    if (!info.Notices.isEmpty())
        PrintError(PublicTexts.SoundInputLost + QLatin1Char('\n') +
                   info.Notices.join(QLatin1Char('\n')));
    if (info.Exception) {
        PrintError(TRecordingJob::ErrorText(RecordingEndedWithError, info.ExceptionMsg,
                                            TRecordingJob::TReader::Terminal));
        FExitCode = 1;
    } else {
        // The recording is complete even when its frame log cannot be written.
        FExitCode = WriteFrameLog() ? 0 : 1;
        std::fputs((FOutputFileName + u'\n').toLocal8Bit().constData(), stdout);
        std::fflush(stdout);
    }
    Q_EMIT Finished(FExitCode);
}
