// The screen on a desktop of two monitors: a private X server of 3200 x 1080 whose RandR layout
// puts a 1280 x 1024 monitor on the left and the primary 1920 x 1080 one on the right. Full-screen
// recordings record the primary monitor, the camera preview is centred on it and the toolbar
// snaps within it; with Qt's scaling on, areas and frames stay in the screen's pixels.
//
// Each test runs itself again in a child process on that server (the Qt application of a test
// process belongs to the display it started on); the parent only checks the child's result.
#include "control/fm_camera_preview.h"
#include "control/fm_record_border.h"
#include "control/fm_tool_bar.h"
#include "control/recording_session.h"
#include "engine/recording_job.h"
#include "options/runtime_values.h"
#include "options/settings_store.h"
#include "platform/screen_grabber.h"
#include "platform/test_windows.h"
#include "platform/window_queries.h"
#include "setup/area_fields.h"
#include "setup/area_frame.h"
#include "setup/area_selection_tool.h"
#include "setup/area_tool_hooks.h"
#include "setup/area_tool_wiring.h"
#include "setup/window_picker.h"
#include "support/test_tools.h"
#include "widgets/screen_geometry.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QRect LeftMonitor(0, 0, 1280, 1024);
const QRect PrimaryMonitor(1280, 0, 1920, 1080);

constexpr const char* ChildVariable = "MAROWEN_TWO_MONITOR_CHILD";

bool IsChild() {
    return qEnvironmentVariableIsSet(ChildVariable);
}

bool RunTool(const QString& display, const QString& program, const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"DISPLAY"_s, display);
    p.setProcessEnvironment(env);
    p.start(program, args);
    return p.waitForFinished(15000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The parent's part: a private server with the two monitors, and this test again in a child
// process on it with `environment` added. The child's output is shown when it fails.
void RunChildOnTwoMonitors(const QStringList& environment = {}) {
    // A number in use makes our server exit, and the display that answers is the other
    // one's: the lock file names the server that holds the number. A lock left by a server
    // that is gone is taken over.
    QString display;
    std::unique_ptr<TChildProcess> server;
    for (int n = 520; n < 620 && display.isEmpty(); ++n) {
        const QString candidate = u":%1"_s.arg(n);
        server = std::make_unique<TChildProcess>();
        ASSERT_TRUE(server->Start(u"Xvfb"_s, {candidate, u"-screen"_s, u"0"_s, u"3200x1080x24"_s,
                                              u"-noreset"_s, u"-nolisten"_s, u"tcp"_s}));
        const auto ours = [&] {
            QFile lock(u"/tmp/.X%1-lock"_s.arg(n));
            return lock.open(QIODevice::ReadOnly) &&
                   lock.readAll().trimmed().toLongLong() == server->Pid();
        };
        bool exited = false;
        if (WaitUntil(
                [&] {
                    exited = server->Wait(0);
                    return exited || RunTool(candidate, u"xdpyinfo"_s, {});
                },
                10000) &&
            !exited && ours())
            display = candidate;
    }
    ASSERT_FALSE(display.isEmpty());
    // The primary monitor takes the server's one output; the left one has none.
    ASSERT_TRUE(
        RunTool(display, u"xrandr"_s,
                {u"--setmonitor"_s, u"*RIGHT"_s, u"1920/508x1080/286+1280+0"_s, u"screen"_s}));
    ASSERT_TRUE(RunTool(display, u"xrandr"_s,
                        {u"--setmonitor"_s, u"LEFT"_s, u"1280/338x1024/270+0+0"_s, u"none"_s}));

    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"DISPLAY"_s, display);
    env.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    env.insert(QString::fromLatin1(ChildVariable), u"1"_s);
    for (const QString& pair : environment)
        env.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {u"--gtest_filter=%1.%2"_s.arg(QString::fromLatin1(info->test_suite_name()),
                                               QString::fromLatin1(info->name()))});
    ASSERT_TRUE(child.waitForFinished(150000));
    const QString out = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << out.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains(u"[  PASSED  ] 1 test"_s)) << out.toStdString();
    // Ended the way that removes its lock.
    server->Signal(SIGTERM);
    server->Wait(5000);
}

// The parent starts the child and returns true; the child returns false and goes on.
#define RUN_ON_TWO_MONITORS(...)                                                                   \
    if (!IsChild()) {                                                                              \
        RunChildOnTwoMonitors(__VA_ARGS__);                                                        \
        return;                                                                                    \
    }

// A plain window of one colour at a rectangle given in screen pixels.
class TColourWindow : public QWidget {
public:
    TColourWindow(const QRect& pixels, const QColor& colour)
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint),
          FColour(colour) {
        setGeometry(WindowRectFromPixels(pixels));
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), FColour); }

private:
    QColor FColour;
};

bool Near(const QColor& a, const QColor& b, int tolerance = 24) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// One frame from the middle of a recording.
QImage FrameOf(const QString& file, const QString& dir) {
    const QString png = dir + u"/frame.png"_s;
    if (!RunFfmpeg({u"-ss"_s, u"0.5"_s, u"-i"_s, file, u"-frames:v"_s, u"1"_s, png}))
        return {};
    return QImage(png);
}

// The quadrant window's colours at its quadrants' centres in a picture of it at `at`.
void ExpectQuadrants(const QImage& picture, const QRect& at) {
    const int w = at.width() / 4, h = at.height() / 4;
    const struct {
        QPoint p;
        QColor colour;
    } spots[] = {{{w, h}, TQuadrantWindow::TopLeft},
                 {{3 * w, h}, TQuadrantWindow::TopRight},
                 {{w, 3 * h}, TQuadrantWindow::BottomLeft},
                 {{3 * w, 3 * h}, TQuadrantWindow::BottomRight}};
    for (const auto& s : spots) {
        const QColor seen = picture.pixelColor(at.topLeft() + s.p);
        EXPECT_TRUE(Near(seen, s.colour)) << s.p.x() << "," << s.p.y() << ": " << seen.red() << " "
                                          << seen.green() << " " << seen.blue();
    }
}

TEST(TwoMonitors, TheScreenIsThePrimaryMonitor) {
    RUN_ON_TWO_MONITORS();
    const std::unique_ptr<IScreenGrabber> grabber = CreateScreenGrabber();
    ASSERT_TRUE(grabber);
    EXPECT_EQ(grabber->ScreenSize(), QSize(3200, 1080)); // the root spans both
    EXPECT_EQ(grabber->PrimaryMonitor(), (TScreenRect{1280, 0, 1920, 1080}));
    EXPECT_EQ(PrimaryScreenRect(), (TScreenRect{1280, 0, 1920, 1080}));
    EXPECT_EQ(ScreenPixelRect(), PrimaryMonitor);
    EXPECT_EQ(ScreenWindowRect(), PrimaryMonitor);
}

TEST(TwoMonitors, FullScreenRecordingHasThePrimaryMonitor) {
    RUN_ON_TWO_MONITORS();
    const std::unique_ptr<IScreenGrabber> grabber = CreateScreenGrabber();
    ASSERT_TRUE(grabber);
    TColourWindow left(LeftMonitor, Qt::white);
    left.show();
    TQuadrantWindow pattern(PrimaryMonitor);
    ASSERT_TRUE(pattern.ShowAndWait(*grabber));
    ASSERT_TRUE(WaitUntil([&] { return ScreenShows(*grabber, 100, 100, Qt::white); }));

    QTemporaryDir dir = MakeScratchDir();
    const QString file = dir.filePath(u"full.mp4"_s);
    TChildProcess recorder;
    ASSERT_TRUE(
        recorder.Start(MAROWEN_RECORD_EXE,
                       {u"--full-screen"_s, u"--format"_s, u"MP4"_s, u"--rate"_s, u"10"_s,
                        u"--audio"_s, u"None"_s, u"--duration"_s, u"1.5"_s, u"--output"_s, file},
                       {u"XDG_CONFIG_HOME="_s + dir.filePath(u"config"_s)}));
    int code = -1;
    ASSERT_TRUE(WaitUntil([&] { return recorder.Wait(0, &code); }, 60000));
    ASSERT_EQ(code, 0);
    const TProbe probe = Probe(file);
    ASSERT_TRUE(probe.Opened);
    EXPECT_EQ(probe.Stream(u"video"_s)[u"width"_s].toInt(), 1920);
    EXPECT_EQ(probe.Stream(u"video"_s)[u"height"_s].toInt(), 1080);
    const QImage frame = FrameOf(file, dir.path());
    ASSERT_FALSE(frame.isNull());
    ExpectQuadrants(frame, QRect(QPoint(0, 0), frame.size()));
}

// Mouse events as the window system delivers them.
void SendMouse(QWidget* target, QEvent::Type type, const QPoint& global, Qt::MouseButton button,
               Qt::MouseButtons buttons) {
    const QPointF local = target->mapFromGlobal(global);
    QMouseEvent e(type, local, local, QPointF(global), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &e);
}

TEST(TwoMonitors, ToolBarSnapsAndCameraPreviewCentresOnThePrimaryMonitor) {
    RUN_ON_TWO_MONITORS();
    TRecordingSession session;
    TFmRecordBorder border;
    TFmCameraPreview preview;
    TFmToolBar bar(session, border, preview);
    bar.move(1500, 400);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    // Dropped on the left monitor: back on the primary one's left edge.
    const QPoint start(1520 + bar.LabelTime->x(), 410);
    SendMouse(bar.LabelTime, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    SendMouse(bar.LabelTime, QEvent::MouseMove, start - QPoint(1000, 0), Qt::NoButton,
              Qt::LeftButton);
    EXPECT_EQ(bar.pos(), QPoint(500, 400));
    SendMouse(bar.LabelTime, QEvent::MouseButtonRelease, start - QPoint(1000, 0), Qt::LeftButton,
              Qt::NoButton);
    EXPECT_EQ(bar.pos(), QPoint(1280, 400));
    // Past the primary monitor's bottom-right corner.
    SendMouse(bar.LabelTime, QEvent::MouseButtonPress, QPoint(1300, 410), Qt::LeftButton,
              Qt::LeftButton);
    SendMouse(bar.LabelTime, QEvent::MouseMove, QPoint(3300, 1200), Qt::NoButton, Qt::LeftButton);
    SendMouse(bar.LabelTime, QEvent::MouseButtonRelease, QPoint(3300, 1200), Qt::LeftButton,
              Qt::NoButton);
    EXPECT_EQ(bar.pos(), QPoint(3200 - 280, 1080 - 30));

    // A camera recording starts: its preview at the camera's size.
    TRecordingRequest camera;
    camera.Mode = TRecordMode::Camera;
    camera.OutputSize = QSize(640, 480);
    Q_EMIT session.Starting(camera);
    EXPECT_TRUE(preview.isVisible());
    EXPECT_EQ(preview.frameGeometry(), QRect(1280 + (1920 - 640) / 2, (1080 - 480) / 2, 640, 480));
    EXPECT_EQ(bar.pos(), QPoint(1280 + (1920 - 640) / 2, (1080 - 480) / 2 - 30 - 8));
}

// The area dialog's fields as the frame's drag writes them.
class TFields : public IAreaFields {
public:
    void SetAreaTopLeft(int left, int top) override { TopLeft = QPoint(left, top); }
    void SetArea(const QRect& area) override { Area = area; }
    QPoint TopLeft{-1, -1};
    QRect Area;
};

// With Qt's scaling at 2, window units are two screen pixels. The area's values stay screen
// pixels: the frame's ring lies just outside them, its drag writes them, and the recording has
// them.
TEST(ScaledDesktop, AreaFrameAndRecordingAreInScreenPixels) {
    RUN_ON_TWO_MONITORS({u"QT_SCALE_FACTOR=2"_s});
    ASSERT_EQ(QGuiApplication::primaryScreen()->devicePixelRatio(), 2.0);
    EXPECT_EQ(ScreenPixelRect(), PrimaryMonitor);
    EXPECT_EQ(ScreenWindowRect(), QRect(1280, 0, 960, 540)); // Qt keeps a screen's top-left
    const std::unique_ptr<IScreenGrabber> grabber = CreateScreenGrabber();
    const std::unique_ptr<IWindowQueries> windows = CreateWindowQueries();
    ASSERT_TRUE(grabber && windows);

    // The test pattern on exactly the area's pixels.
    const QRect area(1400, 100, 400, 300);
    TQuadrantWindow pattern(WindowRectFromPixels(area));
    pattern.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pattern));
    ASSERT_TRUE(WaitUntil([&] {
        return ScreenShows(*grabber, area.left(), area.top(), TQuadrantWindow::TopLeft) &&
               ScreenShows(*grabber, area.right(), area.bottom(), TQuadrantWindow::BottomRight);
    }));

    // The frame as the area dialog places it (its rectangle 2 larger than the area), then
    // moves and resizes it through the area tools.
    TAreaFrame frame;
    TAreaSelectionTool selection(nullptr);
    TSettingsStore settings(Options(), QString());
    TWindowPicker picker(settings, frame, nullptr);
    TAreaTools tools;
    ConnectAreaToolHooks(tools, frame, selection, picker);
    TFields fields;
    SetAreaFieldsTarget(&fields);
    tools.PlaceFrame(QRect(1000, 600, 104, 84));
    tools.MoveFrameTopLeft(area.left() - 2, area.top() - 2);
    tools.ResizeFrame(area.width() + 4, area.height() + 4);
    tools.ShowFrame();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    EXPECT_EQ(frame.PixelArea(), area);
    TScreenRect outer;
    ASSERT_TRUE(windows->WindowRect(TWindowHandle(frame.winId()), outer));
    EXPECT_EQ(outer,
              (TScreenRect{area.left() - 4, area.top() - 4, area.width() + 8, area.height() + 8}))
        << outer.Left << "," << outer.Top << " " << outer.Width << "x" << outer.Height;
    // On the screen: the ring just outside the area, the pattern untouched inside it.
    auto ring = [&](int x, int y) {
        TGrabbedImage image;
        if (!grabber->Grab({x, y, 1, 1}, image))
            return false;
        const QColor c = PixelOf(image, 0, 0);
        return Near(c, TAreaFrame::clFuchsia, 2) || Near(c, TAreaFrame::clGreen, 2);
    };
    ASSERT_TRUE(WaitUntil([&] { return ring(area.left() - 1, area.top() + 50); }));
    EXPECT_TRUE(ring(area.left() - 4, area.top() + 50));
    EXPECT_TRUE(ring(area.right() + 1, area.top() + 50));
    EXPECT_TRUE(ring(area.left() + 100, area.bottom() + 1));
    EXPECT_TRUE(ScreenShows(*grabber, area.left(), area.top() + 50, TQuadrantWindow::TopLeft));
    EXPECT_TRUE(ScreenShows(*grabber, area.right(), area.bottom(), TQuadrantWindow::BottomRight));

    // A drag of 30 window units writes the area's new top-left in pixels.
    const QPoint press = frame.mapToGlobal(QPoint(1, 40));
    const QPoint to = press + QPoint(30, 20);
    SendMouse(&frame, QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
    SendMouse(&frame, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    SendMouse(&frame, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(fields.TopLeft, area.topLeft() + QPoint(60, 40));
    EXPECT_EQ(frame.PixelArea(), area.translated(60, 40));
    tools.PlaceFrame(area.adjusted(-2, -2, 2, 2));
    tools.HideFrame();
    SetAreaFieldsTarget(nullptr);

    // The recording of the area's values: its pixels, at their size.
    QTemporaryDir dir = MakeScratchDir();
    TRecordingRequest request;
    request.Mode = TRecordMode::Area;
    request.Record = {area.left(), area.top(), area.width(), area.height()};
    request.VideoType = u"MP4"_s;
    request.AudioDevice = u"None"_s;
    request.FrameRate = 10;
    request.StoreDir = dir.path();
    request.OutputFileName = dir.filePath(u"area.mp4"_s);
    TRecordingJob job;
    bool ended = false;
    job.OnTerminate = [&](const TTerminateInfo&) { ended = true; };
    ASSERT_TRUE(job.Start(request)) << job.LastError().Text.toStdString();
    QTest::qWait(1500);
    job.Stop(true);
    ASSERT_TRUE(WaitUntil([&] { return ended; }, 10000));
    const TProbe probe = Probe(request.OutputFileName);
    ASSERT_TRUE(probe.Opened);
    EXPECT_EQ(probe.Stream(u"video"_s)[u"width"_s].toInt(), 400);
    EXPECT_EQ(probe.Stream(u"video"_s)[u"height"_s].toInt(), 300);
    const QImage picture = FrameOf(request.OutputFileName, dir.path());
    ASSERT_EQ(picture.size(), QSize(400, 300));
    ExpectQuadrants(picture, QRect(QPoint(0, 0), picture.size()));
}

} // namespace
