#include "app/fm_main.h"
#include "app/long_lived_windows.h"
#include "app/message_box.h"
#include "app/single_instance.h"

#include <QApplication>
#include <cstdio>

namespace {

// Test runs set MAROWEN_PRINT_MESSAGES=1: messages go to standard output instead of waiting
// in a modal box for a click.
void PrintMessagesWhenAsked() {
    if (qEnvironmentVariableIntValue("MAROWEN_PRINT_MESSAGES") != 1)
        return;
    SetMessageSinkForTesting([](const QString& title, const QString& text) {
        std::fputs((title + u'\t' + text + u'\n').toUtf8().constData(), stdout);
        std::fflush(stdout);
    });
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // The X11 window class of every window (WM_CLASS); set before the first window exists.
    QCoreApplication::setApplicationName(QString::fromLatin1(MainWindowClassName));
    PrintMessagesWhenAsked();

    TSingleInstance instance(QString::fromLatin1(MainWindowClassName));
    if (!instance.TryBecomePrimary()) {
        ShowMessageBox(nullptr, QStringLiteral(u"提示"),
                       QStringLiteral(u"Marowen同时只能运行一个程序，该软件已经有一个程序在运行。"),
                       QMessageBox::Warning);
        instance.AskPrimaryToActivate(10000);
        return 0;
    }

    CreateLongLivedWindows();
    QObject::connect(&instance, &TSingleInstance::ActivateRequested, FmMain,
                     [] { FmMain->BringToFront(); });
    FmMain->show();
    const int result = app.exec();
    DestroyLongLivedWindows();
    return result;
}
