// The program on a desktop of its own: a private X server with a window manager (openbox)
// and, where a test asks for it, a tray host (trayer). Closing with Alt+F4 asks the exit
// choice; Minimize to Tray hides the window and the tray menu brings it back; without a tray
// the window is minimised instead. Set MAROWEN_SCREENSHOT_DIR to keep pictures of the exit
// choice and the tray menu.
#include "support/test_tools.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 15000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(100);
    }
    return true;
}

class TPrivateDesktop {
public:
    explicit TPrivateDesktop(bool trayHost) {
        FProcesses.push_back(std::make_unique<QProcess>());
        FDisplay = StartXServer(*FProcesses.back(), u"1024x768x24"_s);
        if (FDisplay.isEmpty())
            return;
        FEnv = QProcessEnvironment::systemEnvironment();
        FEnv.insert(u"DISPLAY"_s, FDisplay);
        FEnv.remove(u"QT_QPA_PLATFORM"_s);
        Start(u"openbox"_s, {});
        if (trayHost)
            Start(u"trayer"_s, {u"--edge"_s, u"bottom"_s, u"--align"_s, u"right"_s,
                                u"--widthtype"_s, u"request"_s, u"--height"_s, u"24"_s});
        // The window manager has taken the screen when it answers for the active window.
        FReady = WaitFor([&] {
            QString out;
            return Run(u"xprop"_s, {u"-root"_s, u"_NET_SUPPORTING_WM_CHECK"_s}, &out) &&
                   out.contains(u"window id"_s);
        });
        QTest::qWait(500);
    }
    ~TPrivateDesktop() {
        for (auto it = FProcesses.rbegin(); it != FProcesses.rend(); ++it) {
            (*it)->terminate();
            if (!(*it)->waitForFinished(5000)) {
                (*it)->kill();
                (*it)->waitForFinished(5000);
            }
        }
    }

    bool Ready() const { return FReady; }
    const QProcessEnvironment& Environment() const { return FEnv; }

    QProcess* Start(const QString& program, const QStringList& args,
                    const QProcessEnvironment* env = nullptr) {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(env ? *env : FEnv);
        p->start(program, args);
        p->waitForStarted(10000);
        FProcesses.push_back(std::move(p));
        return FProcesses.back().get();
    }
    // Runs a tool on this display; whether it exited with 0.
    bool Run(const QString& program, const QStringList& args, QString* output = nullptr) {
        QProcess p;
        p.setProcessEnvironment(FEnv);
        p.start(program, args);
        if (!p.waitForFinished(15000))
            return false;
        if (output)
            *output = QString::fromUtf8(p.readAllStandardOutput());
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    QString Output(const QString& program, const QStringList& args) {
        QString out;
        Run(program, args, &out);
        return out;
    }
    bool Xdotool(const QStringList& args) { return Run(u"xdotool"_s, args); }
    // Visible windows of a process, optionally with a title matching `name`.
    QList<quint64> VisibleWindows(qint64 pid, const QString& name = {}) {
        QStringList args{u"search"_s, u"--all"_s, u"--onlyvisible"_s, u"--pid"_s,
                         QString::number(pid)};
        if (!name.isEmpty())
            args << u"--name"_s << name;
        QList<quint64> ids;
        for (const QString& line : Output(u"xdotool"_s, args).split(u'\n', Qt::SkipEmptyParts))
            ids.append(line.toULongLong());
        return ids;
    }
    QSize WindowSize(quint64 window) {
        const QString out =
            Output(u"xdotool"_s, {u"getwindowgeometry"_s, u"--shell"_s, QString::number(window)});
        static const QRegularExpression width(u"WIDTH=(\\d+)"_s), height(u"HEIGHT=(\\d+)"_s);
        return QSize(width.match(out).captured(1).toInt(), height.match(out).captured(1).toInt());
    }
    bool IsViewable(quint64 window) {
        return Output(u"xwininfo"_s, {u"-id"_s, QString::number(window)}).contains(u"IsViewable"_s);
    }
    // The window's ICCCM state: "Normal", "Iconic", or empty when withdrawn.
    QString WmState(quint64 window) {
        const QString out = Output(u"xprop"_s, {u"-id"_s, QString::number(window), u"WM_STATE"_s});
        static const QRegularExpression state(u"window state: (\\w+)"_s);
        return state.match(out).captured(1);
    }
    void Screenshot(const QString& name) {
        const QString dir = qEnvironmentVariable("MAROWEN_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            Run(u"import"_s, {u"-window"_s, u"root"_s, QDir(dir).filePath(name)});
    }

private:
    QString FDisplay;
    QProcessEnvironment FEnv;
    bool FReady = false;
    std::vector<std::unique_ptr<QProcess>> FProcesses;
};

class TrayDesktopTest : public ::testing::Test {
protected:
    // Starts the program with a home of its own and waits for its main window.
    QProcess* StartProgram(TPrivateDesktop& desktop) {
        QProcessEnvironment env = desktop.Environment();
        const QString run = FHome.filePath(u"run"_s);
        QDir().mkpath(run);
        QFile::setPermissions(run, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert(u"HOME"_s, FHome.path());
        env.insert(u"XDG_CONFIG_HOME"_s, FHome.filePath(u".config"_s));
        env.insert(u"XDG_RUNTIME_DIR"_s, run);
        env.insert(u"MAROWEN_PRINT_MESSAGES"_s, u"1"_s);
        QProcess* program = desktop.Start(QStringLiteral(MAROWEN_BINARY), {}, &env);
        EXPECT_TRUE(WaitFor([&] {
            const QList<quint64> main =
                desktop.VisibleWindows(program->processId(), u"^Marowen 7.0$"_s);
            FMain = main.value(0);
            return FMain != 0;
        })) << program->readAllStandardError().toStdString();
        return program;
    }
    // Closes the main window with Alt+F4 and waits for the exit choice.
    quint64 CloseWithAltF4(TPrivateDesktop& desktop, QProcess* program) {
        EXPECT_TRUE(desktop.Xdotool({u"windowactivate"_s, u"--sync"_s, QString::number(FMain)}));
        QTest::qWait(300);
        EXPECT_TRUE(desktop.Xdotool({u"key"_s, u"alt+F4"_s}));
        quint64 tip = 0;
        EXPECT_TRUE(WaitFor([&] {
            tip = desktop.VisibleWindows(program->processId(), u"^退出$"_s).value(0);
            return tip != 0;
        }));
        QTest::qWait(300);
        return tip;
    }

    QTemporaryDir FHome;
    quint64 FMain = 0;
};

TEST_F(TrayDesktopTest, MinimizeToTrayAndBackThroughTheTrayMenu) {
    TPrivateDesktop desktop(true);
    ASSERT_TRUE(desktop.Ready());
    QProcess* program = StartProgram(desktop);
    ASSERT_NE(FMain, 0u);
    const qint64 pid = program->processId();
    // The icon sits in the tray host: a small window of ours.
    quint64 icon = 0;
    ASSERT_TRUE(WaitFor([&] {
        for (const quint64 w : desktop.VisibleWindows(pid)) {
            const QSize size = desktop.WindowSize(w);
            if (w != FMain && size.width() > 0 && size.width() <= 64 && size.height() <= 64)
                icon = w;
        }
        return icon != 0;
    }));

    quint64 tip = CloseWithAltF4(desktop, program);
    ASSERT_NE(tip, 0u);
    EXPECT_EQ(desktop.WindowSize(tip), QSize(190, 140));
    desktop.Screenshot(u"exit-choice.png"_s);
    // Minimize to Tray, the upper button.
    ASSERT_TRUE(desktop.Xdotool({u"mousemove"_s, u"--window"_s, QString::number(tip), u"95"_s,
                                 u"39"_s, u"click"_s, u"1"_s}));
    ASSERT_TRUE(WaitFor([&] { return !desktop.IsViewable(FMain); }));
    EXPECT_NE(desktop.WmState(FMain), u"Iconic"_s); // hidden, not minimised
    EXPECT_EQ(program->state(), QProcess::Running);

    // Any click on the icon opens the menu at the pointer.
    const QList<quint64> before = desktop.VisibleWindows(pid);
    ASSERT_TRUE(desktop.Xdotool({u"mousemove"_s, u"--window"_s, QString::number(icon), u"4"_s,
                                 u"4"_s, u"click"_s, u"3"_s}));
    quint64 menu = 0;
    ASSERT_TRUE(WaitFor([&] {
        for (const quint64 w : desktop.VisibleWindows(pid))
            if (!before.contains(w))
                menu = w;
        return menu != 0;
    }));
    QTest::qWait(300);
    desktop.Screenshot(u"tray-menu.png"_s);
    // Show Main Window, the first item.
    ASSERT_TRUE(desktop.Xdotool({u"key"_s, u"Down"_s, u"Return"_s}));
    ASSERT_TRUE(WaitFor([&] { return desktop.IsViewable(FMain); }));

    // Exit Program (the default button) ends the program.
    tip = CloseWithAltF4(desktop, program);
    ASSERT_NE(tip, 0u);
    ASSERT_TRUE(desktop.Xdotool({u"key"_s, u"Return"_s}));
    ASSERT_TRUE(program->waitForFinished(15000));
    EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program->exitCode(), 0);
    EXPECT_TRUE(program->readAllStandardOutput().isEmpty());
}

// Where no tray host runs, Minimize to Tray minimises the window: hiding it would leave no way
// back. Cancel leaves it as it was.
TEST_F(TrayDesktopTest, WithoutATrayMinimizeToTrayMinimises) {
    TPrivateDesktop desktop(false);
    ASSERT_TRUE(desktop.Ready());
    QProcess* program = StartProgram(desktop);
    ASSERT_NE(FMain, 0u);

    quint64 tip = CloseWithAltF4(desktop, program);
    ASSERT_NE(tip, 0u);
    ASSERT_TRUE(desktop.Xdotool({u"key"_s, u"Escape"_s})); // Cancel
    ASSERT_TRUE(WaitFor(
        [&] { return desktop.VisibleWindows(program->processId(), u"^退出$"_s).isEmpty(); }));
    EXPECT_TRUE(desktop.IsViewable(FMain));
    EXPECT_EQ(desktop.WmState(FMain), u"Normal"_s);

    tip = CloseWithAltF4(desktop, program);
    ASSERT_NE(tip, 0u);
    ASSERT_TRUE(desktop.Xdotool({u"mousemove"_s, u"--window"_s, QString::number(tip), u"95"_s,
                                 u"39"_s, u"click"_s, u"1"_s}));
    EXPECT_TRUE(WaitFor([&] { return desktop.WmState(FMain) == u"Iconic"_s; }));
    EXPECT_EQ(program->state(), QProcess::Running);
}

} // namespace
