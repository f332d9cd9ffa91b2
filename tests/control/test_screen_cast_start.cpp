// A recording whose screen comes from a screen cast that the desktop must allow first: the
// session opens it on a thread of its own, so the event loop keeps running while the desktop
// asks; an answer starts the recording or ends the start with the reason; Stop and the
// program's end withdraw the question. Also which of the recording's windows show where the
// desktop places every window (Wayland).
#include "control/recording_session.h"
#include "engine/recording_job.h"
#include "options/options.h"
#include "options/runtime_values.h"
#include "platform/platform_services.h"
#include "platform/test_windows.h"
#include "recording_windows.h"
#include "support/test_tools.h"

#include <QFile>
#include <QTest>
#include <QTimer>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The desktop's answer to the question, given by the test while StartCapture waits for it.
struct TDesktopQuestion {
    std::mutex Mutex;
    std::condition_variable Changed;
    int Asked = 0;
    bool Answered = false;
    bool Allowed = false;
    bool Withdrawn = false;

    void Answer(bool allowed) {
        std::lock_guard lock(Mutex);
        Answered = true;
        Allowed = allowed;
        Changed.notify_all();
    }
    int AskedCount() {
        std::lock_guard lock(Mutex);
        return Asked;
    }
    bool WasWithdrawn() {
        std::lock_guard lock(Mutex);
        return Withdrawn;
    }
};

// A screen cast of a 320 x 240 grey monitor whose start waits for the question's answer.
class TAskingScreen : public IScreenGrabber {
public:
    explicit TAskingScreen(TDesktopQuestion& question) : FQuestion(question) {}

    QSize ScreenSize() override { return FOpen ? QSize(320, 240) : QSize(); }
    bool Grab(const TScreenRect& rect, TGrabbedImage& image) override {
        if (!FOpen)
            return false;
        FPicture.assign(size_t(rect.Width) * size_t(rect.Height) * 4, 0x80);
        image = {FPicture.data(), rect.Width, rect.Height, rect.Width * 4};
        return true;
    }
    bool UsesSharedMemory() const override { return true; }
    bool GrabCursor(TCursorImage&) override { return false; }
    bool IsScreenCast() const override { return true; }
    bool StartCapture(const TCaptureStart&, QString& error) override {
        std::unique_lock lock(FQuestion.Mutex);
        ++FQuestion.Asked;
        FQuestion.Changed.notify_all();
        FQuestion.Changed.wait(lock, [&] { return FQuestion.Answered || FQuestion.Withdrawn; });
        if (FQuestion.Withdrawn) {
            error = u"withdrawn"_s;
            return false;
        }
        if (!FQuestion.Allowed) {
            error = u"the user said no"_s;
            return false;
        }
        FOpen = true;
        return true;
    }
    void CancelCapture() override {
        std::lock_guard lock(FQuestion.Mutex);
        FQuestion.Withdrawn = true;
        FQuestion.Changed.notify_all();
    }

private:
    TDesktopQuestion& FQuestion;
    bool FOpen = false;
    std::vector<uint8_t> FPicture;
};

class ScreenCastStartTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FDir.isValid());
        Options() = TOptions();
        Runtime() = TRuntimeValues();
        Options().AudioDevices = u"None"_s;
        Options().VideoType = u"MP4"_s;
        Options().StoreDir = FDir.path();
        InstallPlatformFakesForTesting({.ScreenGrabber = [this](const TScreenGrabberSettings&) {
            return std::unique_ptr<IScreenGrabber>(std::make_unique<TAskingScreen>(FQuestion));
        }});
        FWindows = std::make_unique<TRecordingWindows>();
        FSession = &FWindows->Session;
        FSpy = std::make_unique<TEndSpy>(*FSession);
    }
    void TearDown() override {
        FSpy.reset();
        FWindows.reset();
        InstallPlatformFakesForTesting({});
        Options() = TOptions();
        Runtime() = TRuntimeValues();
    }

    QString File() const { return FDir.filePath(u"cast.mp4"_s); }
    // A launch's request: full screen, or an area of the monitor.
    bool Launch(TRecordMode mode = TRecordMode::FullScreen) {
        TRecordingRequest request = BuildRecordingRequest(mode, Options(), Runtime());
        if (mode == TRecordMode::Area)
            request.Record = {16, 16, 160, 120};
        request.OutputFileName = File();
        return FSession->Start(request);
    }
    // Starts, and waits while the event loop runs until the desktop asks; counts the timer
    // ticks the loop delivered meanwhile.
    void LaunchAndWaitForTheQuestion() {
        int ticks = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
        tick.start(10);
        ASSERT_TRUE(Launch());
        ASSERT_TRUE(WaitUntil([&] { return FQuestion.AskedCount() == 1; }, 10000));
        QTest::qWait(200);
        EXPECT_GT(ticks, 5) << "the event loop stood still while the desktop asked";
        EXPECT_TRUE(FSession->Running());
        // Only Stop is accepted meanwhile: it withdraws the question.
        EXPECT_EQ(FSession->Phase(), TRecordingPhase::Opening);
        EXPECT_EQ(FSession->Commands(), (TRecordingCommands{false, false, false, true}));
        EXPECT_TRUE(FSpy->Ends.empty());
        // A second launch meanwhile is refused and asks nothing.
        EXPECT_FALSE(Launch());
        EXPECT_EQ(FQuestion.AskedCount(), 1);
    }
    bool WaitForEnd() {
        return WaitUntil([&] { return !FSpy->Ends.empty(); }, 30000);
    }

    QTemporaryDir FDir = MakeScratchDir();
    TDesktopQuestion FQuestion;
    std::unique_ptr<TRecordingWindows> FWindows;
    std::unique_ptr<TEndSpy> FSpy;
    TRecordingSession* FSession = nullptr;
};

TEST_F(ScreenCastStartTest, AnAllowedCastRecordsTheMonitorItShares) {
    LaunchAndWaitForTheQuestion();
    FQuestion.Answer(true);
    ASSERT_TRUE(WaitUntil([&] { return FSession->Phase() == TRecordingPhase::Recording; }, 10000))
        << FSpy->Errors().join(u'\n').toStdString();
    QTest::qWait(1500);
    FSession->Stop();
    ASSERT_TRUE(WaitForEnd());
    ASSERT_EQ(FSpy->Ends.size(), 1u);
    EXPECT_TRUE(FSpy->Ends[0].Succeeded()) << FSpy->Ends[0].ErrorText.toStdString();
    EXPECT_EQ(FQuestion.AskedCount(), 1);
    const QJsonObject video = Probe(File()).Stream(u"video"_s);
    EXPECT_EQ(video.value(u"width"_s).toInt(), 320);
    EXPECT_EQ(video.value(u"height"_s).toInt(), 240);
    EXPECT_FALSE(FSession->Running());
}

// A refusal, and a Stop while the desktop still asks (which withdraws the question): the
// start ends, with the reason for a refusal and quietly for the user's own Stop; nothing is
// recorded, and the next start asks again.
TEST_F(ScreenCastStartTest, ARefusedOrStoppedStartEndsWithItsReasonAndNoFile) {
    struct TCase {
        const char* Name;
        bool Stop;
        QString Reason;
    } const cases[] = {
        {"refused", false, u"the user said no"_s},
        {"stopped", true, u"withdrawn"_s},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        FSpy->Ends.clear();
        {
            std::lock_guard lock(FQuestion.Mutex);
            FQuestion.Asked = 0;
            FQuestion.Answered = FQuestion.Withdrawn = false;
        }
        LaunchAndWaitForTheQuestion();
        if (c.Stop)
            FSession->Stop();
        else
            FQuestion.Answer(false);
        ASSERT_TRUE(WaitForEnd());
        QTest::qWait(300); // a second end would show
        ASSERT_EQ(FSpy->Ends.size(), 1u);
        EXPECT_FALSE(FSpy->Ends[0].Started);
        EXPECT_EQ(FSpy->Ends[0].ErrorText,
                  c.Stop ? QString()
                         : TRecordingJob::ErrorText(RecordingFrameTaskFailed, c.Reason));
        EXPECT_EQ(FSpy->Ends[0].Mode, TRecordMode::FullScreen);
        EXPECT_EQ(FQuestion.WasWithdrawn(), c.Stop);
        EXPECT_FALSE(FSession->Running());
        EXPECT_EQ(FSession->Phase(), TRecordingPhase::Ready);
        EXPECT_FALSE(QFile::exists(File()));
    }
}

// Where the desktop places the windows (Wayland), neither a full-screen nor an area recording
// shows its toolbar (it could stand in the picture), and no recording shows the record border.
TEST_F(ScreenCastStartTest, WhereTheDesktopPlacesWindowsTheToolbarAndBorderStayHidden) {
    FWindows->Bar.SetDesktopPlacesWindows(true);
    FQuestion.Answer(true);
    struct TCase {
        TRecordMode Mode;
        bool ToolBarShown;
    } const cases[] = {{TRecordMode::FullScreen, false}, {TRecordMode::Area, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(int(c.Mode));
        FSpy->Ends.clear();
        QFile::remove(File());
        ASSERT_TRUE(Launch(c.Mode));
        ASSERT_TRUE(
            WaitUntil([&] { return FSession->Phase() == TRecordingPhase::Recording; }, 10000));
        // Past the first progress reports, which ask for the border in area mode.
        QTest::qWait(1500);
        EXPECT_EQ(FWindows->Bar.isVisible(), c.ToolBarShown);
        EXPECT_FALSE(FWindows->Border.isVisible());
        FSession->Stop();
        ASSERT_TRUE(WaitForEnd());
        EXPECT_TRUE(FSpy->Ends[0].Succeeded()) << FSpy->Ends[0].ErrorText.toStdString();
    }
}

// The program ends while the desktop asks: the question is withdrawn, nothing is raised.
TEST_F(ScreenCastStartTest, EndingTheProgramWhileTheDesktopAsksWithdrawsTheQuestion) {
    LaunchAndWaitForTheQuestion();
    FSession->FinishNow();
    EXPECT_TRUE(FQuestion.WasWithdrawn());
    EXPECT_FALSE(FSession->Running());
    EXPECT_EQ(FSession->Phase(), TRecordingPhase::Ready);
    QTest::qWait(300);
    EXPECT_TRUE(FSpy->Ends.empty());
    EXPECT_FALSE(QFile::exists(File()));
}

} // namespace
