#include "cli/command_line_recorder.h"
#include "cli/record_arguments.h"
#include "cli/stop_signals.h"
#include "engine/recording_notes.h"
#include "platform/capture_devices.h"

#include <QGuiApplication>
#include <csignal>
#include <cstdio>

namespace {

void Print(FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

void ListDevices() {
    QStringList audio, video;
    ListCaptureDevices(audio, TDeviceKind::Audio);
    ListCaptureDevices(video, TDeviceKind::Video);
    QString text = QStringLiteral("Sound inputs (--audio):\n"
                                  "  WindowsDefaultDevices   the default sound input\n"
                                  "  None, Disble            no sound\n");
    for (const QString& name : audio)
        text += QStringLiteral("  ") + name + u'\n';
    text += QStringLiteral("Cameras (--camera):\n");
    for (const QString& name : video)
        text += QStringLiteral("  ") + name + u'\n';
    if (video.isEmpty())
        text += QStringLiteral("  (none)\n");
    Print(stdout, text);
}

// Recordings that a crash or a kill cut short are finished before a new one starts.
void RecoverCutShortRecordings() {
    for (const TRecoveredRecording& r : RecoverInterruptedRecordings(RecordingNotesFolder()))
        Print(stderr, r.Recovered
                          ? QStringLiteral("marowen-record: recovered the interrupted recording %1\n")
                                .arg(r.FileName)
                          : QStringLiteral("marowen-record: the interrupted recording %1 could not "
                                           "be recovered and was left as it is: %2\n")
                                .arg(r.FileName, r.Reason));
}

} // namespace

int main(int argc, char* argv[]) {
    // No windows: the offscreen platform gives fonts for the text watermark; the screen is
    // read through the X display directly, or through the screen-cast portal under Wayland.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // A reader of the progress lines that goes away (| head) must not end the recording
    // before its file is finished; writes to it fail instead.
    std::signal(SIGPIPE, SIG_IGN);
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("marowen-record"));

    TRecordArguments arguments;
    QString error;
    if (!ParseRecordArguments(app.arguments().mid(1), arguments, error)) {
        Print(stderr, QStringLiteral("marowen-record: ") + error + QStringLiteral("\n\n") +
                          RecordUsageText());
        return 2;
    }
    if (arguments.Action == TRecordAction::Help) {
        Print(stdout, RecordUsageText());
        return 0;
    }
    if (arguments.Action == TRecordAction::ListDevices) {
        ListDevices();
        return 0;
    }

    RecoverCutShortRecordings();
    TCommandLineRecorder::LoadSettings();
    TStopSignals signals;
    TCommandLineRecorder recorder;
    QObject::connect(&signals, &TStopSignals::StopRequested, &recorder,
                     &TCommandLineRecorder::RequestStop);
    QObject::connect(&recorder, &TCommandLineRecorder::Finished, &app, &QCoreApplication::exit,
                     Qt::QueuedConnection);
    if (!recorder.Start(arguments))
        return recorder.ExitCode();
    return app.exec();
}
