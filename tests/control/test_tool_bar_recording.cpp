// Recordings driven through the toolbar with the real encoder under the test X server: the
// states, pause, limits, the end of a recording, its errors and the windows around it.
#include "app/qt_print.h"
#include "control/fm_camera_preview.h"
#include "control/fm_record_border.h"
#include "control/fm_tool_bar.h"
#include "engine/recording_job.h"
#include "lang/public_texts.h"
#include "media/ff_encoder.h"
#include "media/frame_canvas.h"
#include "media/output_rewriter.h"
#include "options/options.h"
#include "options/runtime_values.h"
#include "platform/screen_grabber.h"
#include "platform/test_windows.h"
#include "platform/window_queries.h"
#include "recording_windows.h"
#include "support/test_tools.h"
#include "widgets/message_box.h"

#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// What the session's commands, the job and the border show at one moment.
struct TSeenState {
    TRecordingCommands Buttons;
    int PauseFlag;
    int BlinkMs;
    bool BorderVisible;

    friend bool operator==(const TSeenState&, const TSeenState&) = default;
};

void PrintTo(const TSeenState& s, std::ostream* os) {
    *os << "{buttons " << s.Buttons.Start << s.Buttons.Resume << s.Buttons.Pause << s.Buttons.Stop
        << ", pause flag " << s.PauseFlag << ", blink " << s.BlinkMs << ", border "
        << s.BorderVisible << "}";
}

class ToolBarRecordingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FDir.isValid());
        Options() = TOptions();
        Runtime() = TRuntimeValues();
        PublicTexts = TPublicTexts(); // English defaults: no ApplyLanguage in this process
        Options().AudioDevices = u"None"_s;
        Options().VideoType = u"MP4"_s;
        Options().StoreDir = FDir.path();
        FFileName = FDir.filePath(u"clip.mp4"_s);

        FSpy.reset();
        FWindows = std::make_unique<TRecordingWindows>();
        FSession = &FWindows->Session;
        FBar = &FWindows->Bar;
        FBorder = &FWindows->Border;
        FPreview = &FWindows->Preview;
        FSpy = std::make_unique<TEndSpy>(*FSession);
    }
    void TearDown() override {
        FSpy.reset();
        FWindows.reset();
        Options() = TOptions();
        Runtime() = TRuntimeValues();
    }

    // The request the launch hands over, from the options as they stand and FFileName.
    TRecordingRequest Request(TRecordMode mode) const {
        TRecordingRequest request = BuildRecordingRequest(mode, Options(), Runtime());
        request.OutputFileName = FFileName;
        return request;
    }
    // What the launch does for an area: the request, then the session's start.
    bool LaunchArea(const QRect& area) {
        TRecordingRequest request = Request(TRecordMode::Area);
        request.Record = {area.left(), area.top(), area.width(), area.height()};
        return FSession->Start(request);
    }

    TSeenState Seen() const {
        return {FSession->Commands(), FSession->Job().PauseFlag(),
                FBorder->TimerBorderColor->interval(), FBorder->isVisible()};
    }
    // The toolbar's buttons show the session's commands.
    void ExpectButtonsShowCommands() {
        const TRecordingCommands& c = FSession->Commands();
        EXPECT_EQ(FBar->SBtnResume->isEnabled(), c.Resume);
        EXPECT_EQ(FBar->SBtnPause->isEnabled(), c.Pause);
        EXPECT_EQ(FBar->SBtnStop->isEnabled(), c.Stop);
    }
    QStringList Errors() const { return FSpy->Errors(); }
    std::string ErrorList() const { return Errors().join(u'\n').toStdString(); }

    // Waits for the end of the recording, then a little longer so that a second end would
    // show.
    bool WaitForEnd(int timeoutMs = 30000) {
        const bool ended = WaitUntil([&] { return !FSpy->Ends.empty(); }, timeoutMs);
        QTest::qWait(1200);
        return ended;
    }

    // Serves events for `ms` milliseconds.
    static void Run(int ms) { QTest::qWait(ms); }

    QTemporaryDir FDir = MakeScratchDir();
    QString FFileName;
    std::unique_ptr<TRecordingWindows> FWindows;
    std::unique_ptr<TEndSpy> FSpy;
    TRecordingSession* FSession = nullptr;
    TFmToolBar* FBar = nullptr;
    TFmRecordBorder* FBorder = nullptr;
    TFmCameraPreview* FPreview = nullptr;
};

// Start, pause, resume, stop and the final report: buttons, tray, pause flag, blink interval,
// border; the file lacks the paused span.
TEST_F(ToolBarRecordingTest, AreaRecordingWithPauseThroughTheToolBar) {
    const QRect area(400, 300, 320, 240);
    TQuadrantWindow target(area);
    auto grabber = CreateScreenGrabber();
    ASSERT_TRUE(target.ShowAndWait(*grabber));

    QElapsedTimer clock;
    clock.start();
    LaunchArea(area);
    ASSERT_TRUE(Errors().isEmpty()) << ErrorList();
    EXPECT_TRUE(FBar->isVisible());
    EXPECT_EQ(Seen(), (TSeenState{{false, false, true, true}, 0, 500, FBorder->isVisible()}));
    ExpectButtonsShowCommands();
    // The first progress report shows the border around the area and the time.
    ASSERT_TRUE(WaitUntil([&] { return FBorder->isVisible(); }, 5000));
    ASSERT_TRUE(WaitUntil([&] { return FBar->LabelTime->text().startsWith(u"00:00:01"_s); }, 5000))
        << FBar->LabelTime->text().toStdString();
    EXPECT_TRUE(FBar->LabelTime->text().endsWith(u"MB"_s));
    EXPECT_TRUE(FBar->KeepOnTopTimer->isActive());
    // The ring lies just outside the recorded pixels: on the screen it is blue or red there,
    // while the area's own corner still shows the window below.
    EXPECT_TRUE(WaitUntil([&] {
        return ScreenShows(*grabber, area.left() - 1, area.top() - 1, TFmRecordBorder::clBlue) ||
               ScreenShows(*grabber, area.left() - 1, area.top() - 1, TFmRecordBorder::clRed);
    }));
    EXPECT_TRUE(ScreenShows(*grabber, area.left(), area.top(), TQuadrantWindow::TopLeft));
    EXPECT_TRUE(ScreenShows(*grabber, area.right(), area.bottom(), TQuadrantWindow::BottomRight));
    const qint64 recorded1 = clock.elapsed();

    FBar->SBtnPause->click();
    clock.restart();
    EXPECT_EQ(Seen(), (TSeenState{{false, true, false, true}, 1, 2000, true}));
    EXPECT_TRUE(FSession->Job().Paused());
    ExpectButtonsShowCommands();
    // The border blinks every 2 s while paused.
    QElapsedTimer blinkClock;
    blinkClock.start();
    std::vector<qint64> blinkTimes;
    QObject::connect(FBorder->TimerBorderColor, &QTimer::timeout, FBorder,
                     [&] { blinkTimes.push_back(blinkClock.elapsed()); });
    Run(4300);
    ASSERT_GE(blinkTimes.size(), 2u);
    for (size_t i = 0; i < blinkTimes.size(); ++i) {
        const qint64 since = blinkTimes[i] - (i ? blinkTimes[i - 1] : 0);
        EXPECT_NEAR(double(since), 2000.0, 300.0) << "blink " << i;
    }
    const qint64 paused = clock.elapsed();

    FBar->SBtnResume->click();
    clock.restart();
    EXPECT_EQ(Seen(), (TSeenState{{false, false, true, true}, 0, 500, true}));
    EXPECT_FALSE(FSession->Job().Paused());
    ExpectButtonsShowCommands();
    Run(1500);
    const qint64 recorded2 = clock.elapsed();

    FBar->SBtnStop->click();
    EXPECT_FALSE(FSession->Commands().Stop);
    EXPECT_FALSE(FBar->SBtnStop->isEnabled());
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(Seen(), (TSeenState{{true, false, false, false}, 0, 500, false}));
    ExpectButtonsShowCommands();
    EXPECT_FALSE(FBar->isVisible());
    EXPECT_FALSE(FBar->KeepOnTopTimer->isActive());
    ASSERT_EQ(FSpy->Ends.size(), 1u);
    EXPECT_TRUE(FSpy->Ends[0].Succeeded());
    EXPECT_EQ(FSpy->Ends[0].FileName, FFileName);
    EXPECT_EQ(FSpy->Ends[0].Mode, TRecordMode::Area);

    const TProbe probe = Probe(FFileName);
    ASSERT_TRUE(probe.Opened);
    EXPECT_EQ(probe.Stream(u"video"_s).value(u"width"_s).toInt(), 320);
    EXPECT_EQ(probe.Stream(u"video"_s).value(u"height"_s).toInt(), 240);
    const double expected = (recorded1 + recorded2) / 1000.0;
    EXPECT_NEAR(probe.Duration(), expected, 0.8)
        << "recorded " << expected << " s, paused " << paused / 1000.0 << " s";

    // A frame from the end: the border's colours are nowhere in the picture's edges.
    const QString png = FDir.filePath(u"last.png"_s);
    ASSERT_TRUE(
        RunFfmpeg({u"-sseof"_s, u"-0.3"_s, u"-i"_s, FFileName, u"-frames:v"_s, u"1"_s, png}));
    const QImage frame(png);
    ASSERT_EQ(frame.size(), QSize(320, 240));
    auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 &&
               std::abs(a.blue() - b.blue()) < 40;
    };
    EXPECT_TRUE(near(frame.pixelColor(0, 0), TQuadrantWindow::TopLeft))
        << frame.pixelColor(0, 0).name().toStdString();
    EXPECT_TRUE(near(frame.pixelColor(319, 0), TQuadrantWindow::TopRight));
    EXPECT_TRUE(near(frame.pixelColor(0, 239), TQuadrantWindow::BottomLeft));
    EXPECT_TRUE(near(frame.pixelColor(319, 239), TQuadrantWindow::BottomRight));
}

// A limit stops the recording at the first report at or above it, like the stop button; the
// limit keeps posting while the encoder stops, and the recording still ends once. The encoder
// reports at once when the file reaches a limit, so a small limit is not overshot by the
// half second between regular reports.
// The size limit is 1 MB from the options; the options' time limit is in whole minutes, so
// the time case sets the job's limit to 2 s.
TEST_F(ToolBarRecordingTest, LimitsStopAtTheFirstReportAtOrAboveThem) {
    const struct {
        const char* Name;
        int32_t LimitMegabytes;
        int64_t TimeLimitUs; // 0: the options' limit
        bool BySize;
    } cases[] = {
        {"1 MB", 1, 0, true},
        {"2 s", 0, 2'000'000, false},
    };
    const QRect area(300, 200, 640, 480);
    TNoiseWindow noise(area);
    noise.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&noise));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        SetUp(); // fresh session, windows and file
        Options().LimitVideoSize = c.LimitMegabytes;
        FFileName = FDir.filePath(QString::fromLatin1(c.BySize ? "size.mp4" : "time.mp4"));

        std::mutex mutex;
        std::vector<TProgressInfo> reports;
        std::vector<bool> marked;
        FSession->Job().SetTimeLimitForTesting(c.TimeLimitUs);
        QObject::connect(FSession, &TRecordingSession::Progress, [&](const TRecordingProgress& p) {
            const std::lock_guard lock(mutex);
            reports.push_back(p.Info);
            marked.push_back(p.LimitReached);
        });
        LaunchArea(area);
        ASSERT_TRUE(Errors().isEmpty()) << ErrorList();
        ASSERT_TRUE(WaitForEnd());
        EXPECT_EQ(FSpy->Completed(), 1);
        EXPECT_TRUE(Errors().isEmpty());

        const std::lock_guard lock(mutex);
        auto reached = [&](const TProgressInfo& r) {
            return c.BySize ? r.CurrentSize >= 1048576 : r.CurrentDuration >= c.TimeLimitUs;
        };
        size_t first = 0;
        while (first < reports.size() && !reached(reports[first]))
            ++first;
        ASSERT_LT(first, reports.size()) << "no report reached the limit";
        for (size_t i = 0; i < first; ++i)
            EXPECT_FALSE(marked[i]) << i;
        EXPECT_TRUE(marked[first]);
        // The report comes with the picture that reached the limit, not up to half a second
        // of pictures later.
        const TProgressInfo& at = reports[first];
        ASSERT_GT(at.FrameNumber, 1);
        if (c.BySize)
            EXPECT_LT(at.CurrentSize - 1048576, 2 * at.CurrentSize / at.FrameNumber)
                << at.CurrentSize << " bytes after " << at.FrameNumber << " pictures";
        else
            EXPECT_LT(at.CurrentDuration - c.TimeLimitUs, 2 * at.CurrentDuration / at.FrameNumber)
                << at.CurrentDuration << " us after " << at.FrameNumber << " pictures";
        // Only a report that was on its way and the one of the closed file can follow.
        EXPECT_LE(reports.size() - first, 3u);
        const QString file = FFileName;
        const TProbe probe = Probe(file);
        ASSERT_TRUE(probe.Opened);
        EXPECT_GT(CountVideoFrames(file), 0);
        if (c.BySize) {
            EXPECT_GE(QFileInfo(file).size(), 1048576);
            EXPECT_LT(QFileInfo(file).size(), 3 * 1048576);
        } else {
            EXPECT_GE(probe.Duration(), 1.9);
            EXPECT_LT(probe.Duration(), 3.2);
        }
        TearDown();
    }
}

// A disk that fills ends the recording with error 1001 and the encoder's message; no
// completion window follows.
TEST_F(ToolBarRecordingTest, EncoderFailureAtTheEndShowsError1001) {
    const QRect area(300, 200, 640, 480);
    TNoiseWindow noise(area);
    noise.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&noise));
    // MP4 reaches the file a fragment (a second) at a time: the reserve holds two.
    FSession->Job().Encoder().SetDiskSpaceForTesting(6 << 20, 4 << 20);
    LaunchArea(area);
    ASSERT_TRUE(Errors().isEmpty()) << ErrorList();
    ASSERT_TRUE(WaitForEnd());
    ASSERT_EQ(Errors().size(), 1);
    // PublicTexts holds its English default here: no ApplyLanguage ran.
    EXPECT_TRUE(Errors()[0].startsWith(u"Error Code:1001. "_s)) << ErrorList();
    EXPECT_TRUE(Errors()[0].contains(u"磁盘已满"_s)) << ErrorList(); // said in Chinese
    EXPECT_EQ(FSpy->Completed(), 0);
    ASSERT_EQ(FSpy->Ends.size(), 1u);
    EXPECT_TRUE(FSpy->Ends[0].Started);
    EXPECT_EQ(FSession->Phase(), TRecordingPhase::Ended);
    EXPECT_FALSE(FBar->isVisible());
    EXPECT_FALSE(FBorder->isVisible());
    EXPECT_TRUE(Probe(FFileName).Opened); // what was written still plays
}

// A start that fails shows its error, brings the main window back and leaves the toolbar
// hidden and ready.
TEST_F(ToolBarRecordingTest, FailedStartShowsItsErrorAndStaysReady) {
    FFileName = FDir.filePath(u"missing-folder/clip.mp4"_s);
    EXPECT_FALSE(LaunchArea(QRect(100, 100, 320, 240)));
    ASSERT_EQ(Errors().size(), 1);
    EXPECT_TRUE(Errors()[0].startsWith(u"Error Code:1008. "_s)) << ErrorList();
    ASSERT_EQ(FSpy->Ends.size(), 1u);
    EXPECT_FALSE(FSpy->Ends[0].Started);
    EXPECT_FALSE(FBar->isVisible());
    EXPECT_EQ(FSession->Phase(), TRecordingPhase::Ready);
    EXPECT_EQ(Seen().Buttons, (TRecordingCommands{true, false, false, false}));
    EXPECT_EQ(Seen().PauseFlag, 0);
    ExpectButtonsShowCommands();
    EXPECT_FALSE(FSession->Job().Working());
    Run(600);
    EXPECT_FALSE(FBorder->isVisible());
    EXPECT_EQ(FSpy->Ends.size(), 1u);
}

// A recorded window that is closed ends its recording as a stop does, with a whole file and
// the reason in the end report.
TEST_F(ToolBarRecordingTest, ClosingTheRecordedWindowStopsTheRecording) {
    auto grabber = CreateScreenGrabber();
    auto target = std::make_unique<TQuadrantWindow>(QRect(300, 300, 320, 240));
    ASSERT_TRUE(target->ShowAndWait(*grabber));
    Options().RecordWindowHandle = int32_t(target->Handle());
    TRecordingRequest request = Request(TRecordMode::Window);
    request.Capture = TScreenRect{300, 300, 320, 240};
    FSession->Start(request);
    ASSERT_TRUE(Errors().isEmpty()) << ErrorList();
    ASSERT_TRUE(WaitUntil([&] { return FBar->LabelTime->text().startsWith(u"00:00:01"_s); }));
    target.reset();
    ASSERT_TRUE(WaitForEnd());
    ASSERT_EQ(FSpy->Ends.size(), 1u);
    EXPECT_TRUE(FSpy->Ends[0].Succeeded()) << ErrorList();
    EXPECT_TRUE(FSpy->Ends[0].WindowClosed);
    EXPECT_EQ(FSpy->Ends[0].NoticeText, u"录制的窗口已关闭，录制已自动停止。"_s);
    EXPECT_FALSE(FBorder->isVisible());
    EXPECT_GE(CountVideoFrames(FFileName), 10);
}

// Window mode: the border follows the window; full screen: the border stays hidden, the
// toolbar out of sight, and the end releases the hotkeys.
TEST_F(ToolBarRecordingTest, WindowAndFullScreenModes) {
    auto grabber = CreateScreenGrabber();
    auto windows = CreateWindowQueries();
    {
        SCOPED_TRACE("window");
        TQuadrantWindow target(QRect(300, 300, 320, 240));
        ASSERT_TRUE(target.ShowAndWait(*grabber));
        Options().RecordWindowHandle = int32_t(target.Handle());
        TRecordingRequest request = Request(TRecordMode::Window);
        request.Capture = TScreenRect{300, 300, 320, 240};
        FSession->Start(request);
        ASSERT_TRUE(Errors().isEmpty()) << ErrorList();
        // Placed by the toolbar as the launch measured the window.
        EXPECT_EQ(FBar->pos(), QPoint(300, 300 - 38));
        EXPECT_EQ(FBorder->geometry(), QRect(298, 298, 324, 244));
        ASSERT_TRUE(WaitUntil([&] { return FBorder->isVisible(); }));
        ASSERT_TRUE(target.MoveAndWait(*windows, QPoint(700, 500)));
        EXPECT_TRUE(WaitUntil([&] { return FBorder->pos() == QPoint(698, 498); }))
            << FBorder->x() << "," << FBorder->y();
        EXPECT_EQ(FBorder->size(), QSize(324, 244));
        FBar->SBtnStop->click();
        ASSERT_TRUE(WaitForEnd());
        ASSERT_EQ(FSpy->Ends.size(), 1u);
        EXPECT_TRUE(FSpy->Ends[0].Succeeded());
        EXPECT_EQ(FSpy->Ends[0].Mode, TRecordMode::Window);
    }
    {
        SCOPED_TRACE("full screen");
        FSpy->Ends.clear();
        FFileName = FDir.filePath(u"screen.mp4"_s);
        Options().VideoSize = u"640*360 (360P)"_s;
        TRecordingRequest request = Request(TRecordMode::FullScreen);
        request.Record = PrimaryScreenRect();
        FSession->Start(request);
        ASSERT_TRUE(Errors().isEmpty()) << ErrorList();
        ASSERT_TRUE(WaitUntil([&] { return FBar->LabelTime->text().startsWith(u"00:00:01"_s); }));
        EXPECT_FALSE(FBorder->isVisible());
        EXPECT_EQ(FBar->pos(), QPoint(0, 1180));
        FBar->SBtnStop->click();
        ASSERT_TRUE(WaitForEnd());
        ASSERT_EQ(FSpy->Ends.size(), 1u);
        EXPECT_TRUE(FSpy->Ends[0].Succeeded());
        EXPECT_EQ(FSpy->Ends[0].Mode, TRecordMode::FullScreen); // the program frees its hotkeys
        const TProbe probe = Probe(FFileName);
        EXPECT_EQ(probe.Stream(u"video"_s).value(u"width"_s).toInt(), 640);
    }
}

// The stop button returns at once: the UI thread keeps serving its timers while the encoder
// finishes the file and rewrites the MP4, and the end comes when the file is complete.
TEST_F(ToolBarRecordingTest, StoppingLeavesTheUiResponsiveUntilTheFileIsComplete) {
    const QRect area(200, 150, 1280, 720);
    TNoiseWindow noise(area);
    noise.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&noise));
    ASSERT_TRUE(LaunchArea(area)) << ErrorList();
    Run(4000);

    int ticks = 0;
    QTimer heartbeat;
    QObject::connect(&heartbeat, &QTimer::timeout, [&] { ++ticks; });
    heartbeat.start(5);
    // What the end finds on the disk when it is raised.
    bool rewriteLeftover = true;
    double durationAtEnd = 0;
    int ticksAtEnd = -1;
    QObject::connect(FSession, &TRecordingSession::Ended, [&](const TRecordingEnd&) {
        ticksAtEnd = ticks;
        rewriteLeftover = QFileInfo::exists(RewriteTempName(FFileName));
        durationAtEnd = Probe(FFileName).Duration();
    });
    FBar->SBtnStop->click();
    EXPECT_EQ(FSession->Phase(), TRecordingPhase::Stopping);
    EXPECT_TRUE(FSpy->Ends.empty()) << "the stop waited for the file";
    ASSERT_TRUE(WaitForEnd());
    EXPECT_GT(ticksAtEnd, 0) << "no timer fired while the file was finished";
    EXPECT_FALSE(rewriteLeftover);
    EXPECT_NEAR(durationAtEnd, 4.0, 1.0);
    EXPECT_EQ(FSpy->Completed(), 1);
}

// The stop hotkey pressed twice, the stop button and posted stops: one end, one completion.
TEST_F(ToolBarRecordingTest, RepeatedStopsEndTheRecordingOnce) {
    LaunchArea(QRect(200, 200, 320, 240));
    ASSERT_TRUE(Errors().isEmpty()) << ErrorList();
    Run(1200);
    FSession->PostStop();
    FSession->PostStop();
    FPreview->close();
    Run(10);
    FBar->SBtnStop->click(); // disabled by now: nothing
    FSession->Stop();
    ASSERT_TRUE(WaitForEnd());
    FSession->PostStop(); // after the end: nothing
    Run(300);
    EXPECT_EQ(FSpy->Completed(), 1);
    EXPECT_EQ(FSpy->Ends.size(), 1u);
    EXPECT_GT(CountVideoFrames(FFileName), 0);
}

// Finishing at once (the program ends) completes the file without any end handling.
TEST_F(ToolBarRecordingTest, FinishingNowCompletesTheFileSilently) {
    LaunchArea(QRect(200, 200, 320, 240));
    ASSERT_TRUE(Errors().isEmpty()) << ErrorList();
    Run(1200);
    FSession->FinishNow();
    EXPECT_FALSE(FSession->Job().Working());
    Run(1000);
    EXPECT_TRUE(FSpy->Ends.empty());
    const TProbe probe = Probe(FFileName);
    ASSERT_TRUE(probe.Opened);
    EXPECT_GT(probe.Duration(), 0.5);
}

// A 640 x 480 test camera: the preview takes its size, centred, with the toolbar 8 pixels
// above; the caption follows the display; closing the preview ends the recording with a
// finished file and one completion.
TEST_F(ToolBarRecordingTest, CameraRecordingWithItsPreview) {
    qputenv("MAROWEN_TEST_CAMERA", "Test Camera|testsrc2=size=640x480:rate=15");
    Options().VideoDevices = u"Test Camera"_s;
    Options().AudioDevices = u"Disble"_s;
    FFileName = FDir.filePath(u"camera.mp4"_s);
    TRecordingRequest request = Request(TRecordMode::Camera);
    request.OutputSize = QSize(640, 480);
    FSession->Start(request);
    ASSERT_TRUE(Errors().isEmpty()) << ErrorList();

    EXPECT_TRUE(FPreview->isVisible());
    EXPECT_EQ(FPreview->size(), QSize(640, 480));
    EXPECT_EQ(FPreview->frameGeometry().topLeft(), QPoint(640, 300)); // no frame without a WM
    EXPECT_EQ(FBar->pos(), QPoint(640, 300 - 30 - 8));
    EXPECT_EQ(FPreview->windowTitle(), u"Marowen"_s);
    ASSERT_TRUE(WaitUntil([&] { return !FPreview->Picture().isNull(); }));
    EXPECT_EQ(FPreview->Picture().size(), QSize(640, 480));
    ASSERT_TRUE(WaitUntil([&] {
        return FPreview->windowTitle().startsWith(u"Marowen   00:00:01   "_s);
    })) << FPreview->windowTitle().toStdString();
    EXPECT_EQ(FPreview->windowTitle(), u"Marowen   "_s + FBar->LabelTime->text());
    EXPECT_FALSE(FBorder->isVisible());
    // After the first picture the toolbar stays where it is when the preview moves.
    FPreview->move(100, 500);
    Run(600);
    EXPECT_EQ(FBar->pos(), QPoint(640, 262));

    EXPECT_TRUE(FPreview->close());
    EXPECT_FALSE(FPreview->isVisible());
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(FSpy->Completed(), 1);
    EXPECT_TRUE(Errors().isEmpty()) << ErrorList();
    EXPECT_FALSE(FBar->isVisible());
    const TProbe probe = Probe(FFileName);
    ASSERT_TRUE(probe.Opened);
    EXPECT_EQ(probe.Stream(u"video"_s).value(u"width"_s).toInt(), 640);
    EXPECT_EQ(probe.Stream(u"video"_s).value(u"height"_s).toInt(), 480);
    EXPECT_GT(CountVideoFrames(FFileName), 10);
}

// Camera pictures reach the preview as copies, on the UI thread, while the recorded picture
// stays as it was; the first one puts the toolbar above the preview. Synthetic pictures are
// handed to the toolbar's hook of a running recording from a worker thread.
TEST_F(ToolBarRecordingTest, HookCopiesPicturesToThePreview) {
    LaunchArea(QRect(200, 200, 320, 240));
    ASSERT_TRUE(Errors().isEmpty()) << ErrorList();
    FPreview->SetClientSize(QSize(640, 480));
    FPreview->move(500, 300);
    FPreview->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(FPreview));
    const QPoint previewAt = FPreview->frameGeometry().topLeft();

    TFrameCanvas canvas(640, 480, 32);
    auto paint = [&canvas](int grey) {
        QImage image = canvas.Image();
        image.fill(qRgb(grey, grey, grey));
    };
    const auto& hook = FSession->Job().OnVideoInputHook;
    ASSERT_TRUE(bool(hook));
    std::thread worker([&] {
        for (int n = 1; n <= 200; ++n) {
            const std::lock_guard lock(canvas.Mutex()); // locked for the call, as the encoder does
            paint(n);
            THookInfo info;
            info.Bitmap = &canvas;
            info.FrameNumber = n;
            hook(info);
            EXPECT_FALSE(info.Update);
            EXPECT_EQ(canvas.Image().pixel(320, 240), qRgb(n, n, n)) << n;
        }
    });
    worker.join();
    ASSERT_TRUE(
        WaitUntil([&] { return FPreview->Picture().pixel(10, 10) == qRgb(200, 200, 200); }));
    EXPECT_EQ(FBar->pos(), QPoint(previewAt.x(), previewAt.y() - 30 - 8));
    EXPECT_EQ(FPreview->grab().toImage().pixel(639, 479), qRgb(200, 200, 200));
    FBar->SBtnStop->click();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(FSpy->Completed(), 1);
}

} // namespace
