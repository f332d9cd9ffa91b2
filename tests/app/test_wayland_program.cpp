// The program itself on the headless Wayland session (sway, PipeWire, the screen-cast portal
// whose prompt the kit's chooser answers), as support/wayland/with-wayland-session.sh starts
// it, on Qt's wayland platform: keys typed into its windows (wtype) start a full-screen
// recording from the main window and the full-screen dialog; second starts of the program
// pause, resume and stop it; the completion window follows; the file has the monitor's size.
// An area chosen with a pointer (a virtual one: the headless desktop has none) over the
// selection window's captured picture is recorded, unscaled and at 200 %.
#include "platform/wayland/portal_global_shortcuts.h"
#include "support/test_tools.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSet>
#include <QTest>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// A top-level window of the session as sway sees it.
struct TSwayWindow {
    QString Title;
    QSize Size; // the client's
    bool Focused = false;
    QPoint TopLeft; // the client's, in the layout's logical units
};

QList<TSwayWindow> ProgramWindows() {
    QByteArray out;
    if (!RunTool(u"swaymsg"_s, {u"-r"_s, u"-t"_s, u"get_tree"_s}, &out, 10000))
        return {};
    QList<TSwayWindow> windows;
    const std::function<void(const QJsonObject&)> walk = [&](const QJsonObject& node) {
        if (node.value(u"app_id"_s).toString() == u"marowen"_s) {
            const QJsonObject rect = node.value(u"window_rect"_s).toObject();
            const QJsonObject outer = node.value(u"rect"_s).toObject();
            windows.append({node.value(u"name"_s).toString(),
                            QSize(rect.value(u"width"_s).toInt(), rect.value(u"height"_s).toInt()),
                            node.value(u"focused"_s).toBool(),
                            QPoint(outer.value(u"x"_s).toInt() + rect.value(u"x"_s).toInt(),
                                   outer.value(u"y"_s).toInt() + rect.value(u"y"_s).toInt())});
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

// The program's windows, for failure messages.
std::string WindowList() {
    QStringList list;
    for (const TSwayWindow& w : ProgramWindows())
        list.append(u"%1 %2x%3 at %4,%5%6"_s.arg(w.Title)
                        .arg(w.Size.width())
                        .arg(w.Size.height())
                        .arg(w.TopLeft.x())
                        .arg(w.TopLeft.y())
                        .arg(w.Focused ? u" (focused)"_s : QString()));
    return list.join(u"; "_s).toStdString();
}

std::optional<TSwayWindow> WindowTitled(const QString& title) {
    for (const TSwayWindow& w : ProgramWindows())
        if (w.Title == title)
            return w;
    return std::nullopt;
}

// The window once the desktop has stopped moving it (a dialog shown again with its owner is
// placed, then placed again), for clicks into it.
std::optional<TSwayWindow> SettledWindow(const QString& title) {
    std::optional<TSwayWindow> last;
    for (int i = 0; i < 50; ++i) {
        QTest::qWait(300);
        const std::optional<TSwayWindow> now = WindowTitled(title);
        if (now && last && now->TopLeft == last->TopLeft && now->Size == last->Size)
            return now;
        last = now;
    }
    return std::nullopt;
}

bool SetMonitorScale(int scale) {
    return RunTool(u"swaymsg"_s,
                   {u"output"_s, u"HEADLESS-1"_s, u"scale"_s, QString::number(scale)});
}

// The screen as the desktop shows it, in its pixels.
QImage Screenshot(const QString& file) {
    if (!RunTool(u"grim"_s, {u"-t"_s, u"png"_s, file}))
        return {};
    return QImage(file).convertToFormat(QImage::Format_RGB32);
}

// The share of pixels two pictures of one size have alike (each channel within 48, beyond the
// codec's loss); the moving parts of the test pattern differ.
double AlikeShare(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.isNull())
        return 0;
    int alike = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            alike += std::abs(qRed(p) - qRed(q)) <= 48 && std::abs(qGreen(p) - qGreen(q)) <= 48 &&
                     std::abs(qBlue(p) - qBlue(q)) <= 48;
        }
    return double(alike) / (a.width() * a.height());
}

int DistinctColours(const QImage& picture) {
    QSet<QRgb> colours;
    for (int y = 0; y < picture.height(); y += 4)
        for (int x = 0; x < picture.width(); x += 4)
            colours.insert(picture.pixel(x, y) & 0xF0F0F0);
    return int(colours.size());
}

#ifdef MAROWEN_VIRTUAL_POINTER
// The test pointer (support/wayland/virtual_pointer.cpp); each command waits for the
// compositor to have taken it.
class TVirtualPointer {
public:
    bool Start() {
        FProcess.start(QStringLiteral(MAROWEN_VIRTUAL_POINTER), {});
        return FProcess.waitForStarted(5000) && Acknowledged();
    }
    ~TVirtualPointer() {
        FProcess.closeWriteChannel();
        if (!FProcess.waitForFinished(3000))
            FProcess.kill();
        FProcess.waitForFinished(3000);
    }
    bool MoveTo(const QPoint& at, const QSize& layout) {
        return Command(QStringLiteral("move %1 %2 %3 %4")
                           .arg(at.x())
                           .arg(at.y())
                           .arg(layout.width())
                           .arg(layout.height()));
    }
    bool Press() { return Command(u"press"_s); }
    bool Release() { return Command(u"release"_s); }
    bool Click(const QPoint& at, const QSize& layout) {
        return MoveTo(at - QPoint(3, 3), layout) && MoveTo(at, layout) && Press() && Release();
    }

private:
    bool Command(const QString& line) {
        FProcess.write((line + u'\n').toUtf8());
        return Acknowledged();
    }
    bool Acknowledged() {
        while (!FProcess.canReadLine())
            if (!FProcess.waitForReadyRead(5000))
                return false;
        return FProcess.readLine().trimmed() == "ok";
    }
    QProcess FProcess;
};
#endif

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
        SetMonitorScale(1);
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

#ifdef MAROWEN_VIRTUAL_POINTER
// The area dialog's Select Area under Wayland: the full-screen selection window shows the
// screen as the screen cast captured it (the program's windows out of it), a drag over it
// selects in the cast's pixels whatever the desktop's scale, and Start records that area's
// size and content. The selection's cast asks the desktop once and keeps the permission, so
// the recording asks nothing.
TEST_F(WaylandProgramTest, AreaSelectedOverTheCapturedPictureIsRecorded) {
    // The selection in the cast's pixels: from (740, 250), 320 x 240 (a 4:3 size, which the
    // recording keeps as it is), inside the test pattern of the screen's right half (ffplay,
    // letterboxed to lines 180 to 540).
    const QRect area(740, 250, 320, 240);
    const QPoint pressPixel(742, 252), releasePixel(1058, 488);
    const QString chooserLog =
        qEnvironmentVariable("MAROWEN_WAYLAND_SESSION_DIR") + u"/chooser.log"_s;
    const auto prompts = [&] {
        QFile log(chooserLog);
        return log.open(QIODevice::ReadOnly) ? int(log.readAll().count('\n')) : 0;
    };
    for (const int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        ASSERT_TRUE(SetMonitorScale(scale));
        const QSize layout = QSize(1280, 720) / scale;
        // A new permission store of the program's per case: each selection asks once.
        QDir(FEnv.value(u"XDG_CONFIG_HOME"_s)).remove(u"Marowen/7.0.conf"_s);
        TVirtualPointer pointer;
        ASSERT_TRUE(pointer.Start());
        FOut.clear();
        FProgram.setProcessEnvironment(FEnv);
        FProgram.start(QStringLiteral(MAROWEN_BINARY), {});
        ASSERT_TRUE(FProgram.waitForStarted(10000));
        ASSERT_TRUE(WaitFor([] { return HasWindow(u"Marowen 7.0"_s, true); }, 30000));
        ASSERT_TRUE(Type({u"space"_s})); // the first button: Record Area
        ASSERT_TRUE(WaitFor([] { return HasWindow(u"录制区域"_s, true); }, 20000)) << WindowList();
        std::optional<TSwayWindow> dialog = SettledWindow(u"录制区域"_s);
        ASSERT_TRUE(dialog);
        const int promptsBefore = prompts();
        ASSERT_TRUE(pointer.Click(dialog->TopLeft + QPoint(16 + 65, 82 + 13), layout));

        // The selection window covers the monitor and shows what the cast captured: the
        // test pattern, not the dialog or the main window.
        ASSERT_TRUE(WaitFor([&] { return HasWindow(u"Marowen"_s, false, layout); }, 30000))
            << Output().toStdString() << WindowList();
        EXPECT_FALSE(HasWindow(u"录制区域"_s, false));
        EXPECT_FALSE(HasWindow(u"Marowen 7.0"_s, false));
        EXPECT_EQ(prompts(), promptsBefore + 1);
        QTest::qWait(500);
        const QImage shown = Screenshot(FDir.filePath(u"selection-%1.png"_s.arg(scale)));
        ASSERT_EQ(shown.size(), QSize(1280, 720));
        const QImage shownArea = shown.copy(area);
        EXPECT_GT(DistinctColours(shownArea), 8) << "the selection window does not show the "
                                                    "test pattern";

        ASSERT_TRUE(pointer.MoveTo(pressPixel / scale - QPoint(5, 5), layout));
        ASSERT_TRUE(pointer.MoveTo(pressPixel / scale, layout));
        ASSERT_TRUE(pointer.Press());
        ASSERT_TRUE(pointer.MoveTo((pressPixel + releasePixel) / 2 / scale, layout));
        ASSERT_TRUE(pointer.MoveTo(releasePixel / scale, layout));
        ASSERT_TRUE(pointer.Release());
        ASSERT_TRUE(WaitFor([&] { return !HasWindow(u"Marowen"_s, false, layout); }, 10000))
            << WindowList();
        ASSERT_TRUE(WaitFor([] { return HasWindow(u"录制区域"_s, false); }, 10000)) << WindowList();
        ASSERT_TRUE(WaitFor([] { return HasWindow(u"Marowen 7.0"_s, false); }, 10000));
        dialog = SettledWindow(u"录制区域"_s);
        ASSERT_TRUE(dialog);
        ASSERT_TRUE(pointer.Click(dialog->TopLeft + QPoint(152 + 41, 201 + 13), layout)); // Start

        ASSERT_TRUE(WaitFor([&] { return !Recordings().isEmpty(); }, 60000))
            << Output().toStdString() << FProgram.readAllStandardError().toStdString()
            << WindowList();
        QTest::qWait(2500);
        const auto stopped = SecondStart(u"--stop"_s);
        EXPECT_EQ(stopped.first, 0) << stopped.second.toStdString();
        EXPECT_TRUE(WaitFor([] { return HasWindow(u"Marowen"_s, false, QSize(338, 228)); }, 30000));
        // The permission the selection got served the recording.
        EXPECT_EQ(prompts(), promptsBefore + 1);

        const QStringList files = Recordings();
        ASSERT_EQ(files.size(), 1);
        const QString file = FStore + u'/' + files[0];
        const QJsonObject video = Probe(file).Stream(u"video"_s);
        EXPECT_EQ(QSize(video.value(u"width"_s).toInt(), video.value(u"height"_s).toInt()),
                  area.size());
        // Its pictures are that part of the screen: the pattern's colour bars as the selection
        // showed them, its moving parts aside; not the terminal in the screen's other half.
        const QString frame = FDir.filePath(u"frame-%1.png"_s.arg(scale));
        ASSERT_TRUE(RunFfmpeg({u"-y"_s, u"-i"_s, file, u"-vf"_s, u"select=eq(n\\,10)"_s,
                               u"-frames:v"_s, u"1"_s, frame}));
        const QImage recorded = QImage(frame).convertToFormat(QImage::Format_RGB32);
        EXPECT_GT(AlikeShare(recorded, shownArea), 0.6);
        EXPECT_LT(AlikeShare(recorded, shown.copy(area.translated(-640, 0))), 0.3);

        FProgram.kill();
        FProgram.waitForFinished(10000);
        QFile::remove(file);
    }
}
#endif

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
