// The program itself on the headless Wayland session (sway, PipeWire, the screen-cast portal
// whose prompt the kit's chooser answers), as support/wayland/with-wayland-session.sh starts
// it, on Qt's wayland platform: keys typed into its windows (wtype) start a full-screen
// recording from the main window and the full-screen dialog; second starts of the program
// pause, resume and stop it; the completion window follows; the file has the monitor's size.
#include "support/test_tools.h"
#include "platform/wayland/portal_global_shortcuts.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A top-level window of the session as sway sees it.
struct TSwayWindow {
    QString Title;
    QSize Size; // the client's
    bool Focused = false;
};

QList<TSwayWindow> ProgramWindows() {
    QByteArray out;
    if (!RunTool(u"swaymsg"_s, {u"-r"_s, u"-t"_s, u"get_tree"_s}, &out, 10000))
        return {};
    QList<TSwayWindow> windows;
    const std::function<void(const QJsonObject&)> walk = [&](const QJsonObject& node) {
        if (node.value(u"app_id"_s).toString() == u"marowen"_s) {
            const QJsonObject rect = node.value(u"window_rect"_s).toObject();
            windows.append({node.value(u"name"_s).toString(),
                            QSize(rect.value(u"width"_s).toInt(), rect.value(u"height"_s).toInt()),
                            node.value(u"focused"_s).toBool()});
        }
        for (const char* list : {"nodes", "floating_nodes"})
            for (const QJsonValue child : node.value(QLatin1String(list)).toArray())
                walk(child.toObject());
    };
    walk(QJsonDocument::fromJson(out).object());
    return windows;
}

QSize MonitorSize() {
    QByteArray out;
    if (!RunTool(u"swaymsg"_s, {u"-r"_s, u"-t"_s, u"get_outputs"_s}, &out))
        return {};
    const QJsonObject mode =
        QJsonDocument::fromJson(out).array().at(0).toObject().value(u"current_mode"_s).toObject();
    return {mode.value(u"width"_s).toInt(), mode.value(u"height"_s).toInt()};
}

bool SetMonitorMode(const QSize& size) {
    return RunTool(u"swaymsg"_s, {u"output"_s, u"HEADLESS-1"_s, u"mode"_s,
                                  u"%1x%2"_s.arg(size.width()).arg(size.height())});
}

// Keys typed into the focused window. Each run makes a new virtual keyboard, which the
// program binds only after the seat announces it: the pause lets it, or the first key is lost.
bool Type(const QStringList& keys) {
    QStringList args{u"-s"_s, u"500"_s};
    for (const QString& key : keys)
        args << u"-k"_s << key;
    return RunTool(u"wtype"_s, args);
}

bool WaitFor(const std::function<bool()>& condition, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(100);
    }
    return true;
}

bool HasWindow(const QString& title, bool focused, const QSize& size = {}) {
    for (const TSwayWindow& w : ProgramWindows())
        if (w.Title == title && (!focused || w.Focused) && (size.isEmpty() || w.Size == size))
            return true;
    return false;
}

class WaylandProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const QString skip = qEnvironmentVariable("MAROWEN_WAYLAND_SKIP"); !skip.isEmpty())
            GTEST_SKIP() << skip.toStdString();
        if (qEnvironmentVariableIsEmpty("MAROWEN_WAYLAND_SESSION_DIR") ||
            qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            GTEST_SKIP() << "not inside the headless Wayland session: run these tests through "
                            "scripts/test or tests/support/wayland/with-wayland-session.sh";
        ASSERT_TRUE(FDir.isValid());
        // Below 1080 lines, so that the full-screen dialog asks no question first.
        FOldMode = MonitorSize();
        ASSERT_FALSE(FOldMode.isEmpty());
        ASSERT_TRUE(SetMonitorMode(QSize(1280, 720)));
        ASSERT_TRUE(WaitFor([] { return MonitorSize() == QSize(1280, 720); }, 10000));

        // Settings of the test's own: no sound, MP4, the store folder; no restore token yet.
        const QString config = FDir.filePath(u"config"_s);
        FStore = FDir.filePath(u"store"_s);
        ASSERT_TRUE(QDir().mkpath(config + u"/Marowen"_s));
        ASSERT_TRUE(QDir().mkpath(FStore));
        QFile ini(config + u"/Marowen/Marowen60.ini"_s);
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[General]\r\nAudioDevices=None\r\nVideoType=MP4\r\nStoreDir=" + FStore.toUtf8() +
                  "\r\n");
        ini.close();
        FEnv = QProcessEnvironment::systemEnvironment();
        FEnv.insert(u"XDG_CONFIG_HOME"_s, config);
        FEnv.insert(u"QT_QPA_PLATFORM"_s, u"wayland"_s);
        FEnv.insert(u"MAROWEN_PRINT_MESSAGES"_s, u"1"_s);
    }
    void TearDown() override {
        if (FProgram.state() != QProcess::NotRunning) {
            FProgram.kill();
            FProgram.waitForFinished(10000);
        }
        if (!FOldMode.isEmpty())
            SetMonitorMode(FOldMode);
    }

    // A second start of the program with `argument`: its exit code and standard error.
    std::pair<int, QString> SecondStart(const QString& argument) {
        QProcess second;
        second.setProcessEnvironment(FEnv);
        second.start(QStringLiteral(MAROWEN_BINARY), {argument});
        if (!second.waitForFinished(20000))
            return {-1, u"did not end"_s};
        return {second.exitCode(), QString::fromUtf8(second.readAllStandardError())};
    }
    QStringList Recordings() const { return QDir(FStore).entryList(QDir::Files); }
    QString Output() {
        FOut += QString::fromUtf8(FProgram.readAllStandardOutput());
        return FOut;
    }

    QTemporaryDir FDir = MakeScratchDir();
    QString FStore;
    QSize FOldMode;
    QProcessEnvironment FEnv;
    QProcess FProgram;
    QString FOut;
};

TEST_F(WaylandProgramTest, FullScreenStartPauseAndStopFromSecondStarts) {
    FProgram.setProcessEnvironment(FEnv);
    FProgram.start(QStringLiteral(MAROWEN_BINARY), {});
    ASSERT_TRUE(FProgram.waitForStarted(10000));
    ASSERT_TRUE(WaitFor([] { return HasWindow(u"Marowen 7.0"_s, true); }, 30000))
        << FProgram.readAllStandardError().toStdString();

    // The main window's focus starts on its first button: two on is Record Full Screen.
    ASSERT_TRUE(Type({u"Tab"_s, u"Tab"_s, u"space"_s}));
    ASSERT_TRUE(WaitFor([] { return HasWindow(u"录制全屏幕"_s, true); }, 20000));
    ASSERT_TRUE(Type({u"Return"_s})); // Start, the default button
    // No key can be claimed: the program records and says how to bind its commands.
    ASSERT_TRUE(WaitFor([&] { return !Recordings().isEmpty(); }, 60000))
        << Output().toStdString() << FProgram.readAllStandardError().toStdString();
    QElapsedTimer recording;
    recording.start();
    EXPECT_TRUE(Output().contains(u"marowen --toggle-pause"_s)) << FOut.toStdString();
    // The main window made way; the toolbar, which the desktop would put in the picture, is
    // not shown.
    QStringList shown;
    for (const TSwayWindow& w : ProgramWindows())
        shown.append(w.Title);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u", "_s).toStdString();

    QTest::qWait(2000);
    const auto paused = SecondStart(u"--toggle-pause"_s);
    EXPECT_EQ(paused.first, 0) << paused.second.toStdString();
    QTest::qWait(3000);
    const auto resumed = SecondStart(u"--toggle-pause"_s);
    EXPECT_EQ(resumed.first, 0) << resumed.second.toStdString();
    QTest::qWait(2000);
    const auto stopped = SecondStart(u"--stop"_s);
    const qint64 wallMs = recording.elapsed();
    EXPECT_EQ(stopped.first, 0) << stopped.second.toStdString();

    // The completion window (338 x 228), over the main window that came back.
    EXPECT_TRUE(WaitFor([] { return HasWindow(u"Marowen"_s, false, QSize(338, 228)); }, 30000));
    EXPECT_TRUE(HasWindow(u"Marowen 7.0"_s, false));
    EXPECT_EQ(FProgram.state(), QProcess::Running);

    const QStringList files = Recordings();
    ASSERT_EQ(files.size(), 1);
    const TProbe probe = Probe(FStore + u'/' + files[0]);
    ASSERT_TRUE(probe.Opened);
    const QJsonObject video = probe.Stream(u"video"_s);
    EXPECT_EQ(QSize(video.value(u"width"_s).toInt(), video.value(u"height"_s).toInt()),
              QSize(1280, 720));
    // About 4 s recorded; the 3 s paused between the toggles are not in it.
    EXPECT_GT(probe.Duration(), 3.0);
    EXPECT_LT(probe.Duration(), double(wallMs) / 1000.0 - 2.0);
}

// The kit's portal (xdg-desktop-portal-wlr) has no GlobalShortcuts: its absence is seen, and
// the program relies on the bound commands alone.
TEST_F(WaylandProgramTest, TheSessionOffersNoGlobalShortcutsPortal) {
    EXPECT_FALSE(TPortalGlobalShortcuts::Offered());
}

// Without a running copy the commands say so and start nothing.
TEST_F(WaylandProgramTest, CommandsWithoutARunningProgram) {
    for (const QString& command : {u"--toggle-pause"_s, u"--stop"_s}) {
        const auto result = SecondStart(command);
        EXPECT_EQ(result.first, 1) << command.toStdString();
        EXPECT_EQ(result.second.trimmed(), u"Marowen is not running"_s);
    }
    EXPECT_TRUE(ProgramWindows().isEmpty());
}

} // namespace
