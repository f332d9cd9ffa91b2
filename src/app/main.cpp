#include "app/fm_main.h"
#include "app/platform_hotkey_claims.h"
#include "app/program.h"
#include "app/program_arguments.h"
#include "app/qt_translations.h"
#include "app/recording_recovery.h"
#include "app/recording_shortcuts.h"
#include "app/single_instance.h"
#include "control/recording_session.h"
#include "media/ffmpeg_libraries.h"
#include "widgets/message_box.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>

namespace {

// Test runs set MAROWEN_PRINT_MESSAGES=1: messages and questions go to standard output
// instead of waiting in a modal box for a click; a question takes its default answer (Yes
// where it has none).
void PrintMessagesWhenAsked() {
    if (qEnvironmentVariableIntValue("MAROWEN_PRINT_MESSAGES") != 1)
        return;
    SetMessageSinkForTesting([](const TMessageBoxCall& call) {
        std::fputs((call.Title + u'\t' + call.Text + u'\n').toUtf8().constData(), stdout);
        std::fflush(stdout);
        if (call.DefaultButton != QMessageBox::NoButton)
            return call.DefaultButton;
        return call.Buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
    });
}

// `marowen --toggle-pause` / `marowen --stop`: the request goes to the running copy, nothing
// opens (no display is needed). Exit status 0 when it took the request, 1 when none runs or
// it did not answer, 2 for wrong arguments.
int SendToRunningCopy(int argc, char* argv[], const TProgramArguments& arguments) {
    QCoreApplication app(argc, argv);
    if (!arguments.Error.isEmpty()) {
        std::fputs((arguments.Error + u'\n').toLocal8Bit().constData(), stderr);
        return 2;
    }
    const TSingleInstance instance(QString::fromLatin1(MainWindowClassName));
    const QString failure = InstanceAnswerText(instance.Send(*arguments.Command, 5000));
    if (failure.isEmpty())
        return 0;
    std::fputs((failure + u'\n').toLocal8Bit().constData(), stderr);
    return 1;
}

} // namespace

int main(int argc, char* argv[]) {
    QStringList given;
    for (int i = 1; i < argc; ++i)
        given.append(QString::fromLocal8Bit(argv[i]));
    const TProgramArguments arguments = ParseProgramArguments(given);
    if (arguments.Command || !arguments.Error.isEmpty())
        return SendToRunningCopy(argc, argv, arguments);

    QApplication app(argc, argv);
    InstallQtTranslations();
    // The program ends when the main window closes after the exit choice or the tray says so,
    // not when the last visible window closes (the main window may be hidden in the tray).
    QApplication::setQuitOnLastWindowClosed(false);
    // The X11 window class of every window (WM_CLASS "marowen", "Marowen", as the desktop entry
    // says); set before the first window exists. The single-instance marker keeps its own name.
    QCoreApplication::setApplicationName(QStringLiteral("Marowen"));
    PrintMessagesWhenAsked();

    TSingleInstance instance(QString::fromLatin1(MainWindowClassName));
    if (!instance.TryBecomePrimary()) {
        ShowMessageBox(nullptr, QStringLiteral(u"提示"),
                       QStringLiteral(u"Marowen同时只能运行一个程序，该软件已经有一个程序在运行。"),
                       QMessageBox::Warning);
        instance.AskPrimaryToActivate(10000);
        return 0;
    }

    TProgram program;
    TFmMain& main = program.MainWindow();
    InstallGlobalHotkeys(main);
    QObject::connect(&instance, &TSingleInstance::ActivateRequested, &main,
                     [&main] { main.BringToFront(); });
    // Keys bound in the desktop's settings start `marowen --toggle-pause` / `marowen --stop`.
    TRecordingSession& session = program.Session();
    QObject::connect(&instance, &TSingleInstance::TogglePauseRequested, &session,
                     [&session] { session.TogglePause(); });
    QObject::connect(&instance, &TSingleInstance::StopRequested, &session,
                     [&session] { session.Stop(); });
    // Where the desktop binds keys for programs (GlobalShortcuts portal), the same commands.
    const std::unique_ptr<IDesktopShortcuts> desktopKeys = BindRecordingShortcuts(session);
    main.UseDesktopShortcuts(desktopKeys != nullptr);
    main.show();
    // FFmpeg loads while the user chooses what to record, not when the first recording starts.
    QTimer::singleShot(0, [] { StartLoadingFfmpegLibraries(); });
    TRecordingRecovery recovery;
    recovery.Start(&main);
    const int result = app.exec();
    UninstallGlobalHotkeys(main);
    return result;
}
