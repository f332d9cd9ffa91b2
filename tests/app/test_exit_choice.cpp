// The exit choice (close box, Exit, the menu's Exit, the session's log-off), the tray menu's
// items and texts, and Exit Program; on Qt's offscreen platform, which has no tray.
#include "app/exit_choice_dialog.h"
#include "app/fm_main.h"
#include "app/tray_menu.h"
#include "control/recording_session.h"
#include "engine/recording_request.h"
#include "fake_file_system.h"
#include "lang/apply_language.h"
#include "options/options.h"
#include "options/runtime_values.h"
#include "platform/platform_services.h"
#include "qt_print.h"
#include "widgets/message_box.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>

using namespace Qt::StringLiterals;

namespace {

constexpr int kStillRunning = 7;

// A screen cast whose desktop asks and never answers: its start waits until it is withdrawn.
class TUnansweredScreenCast : public IScreenGrabber {
public:
    QSize ScreenSize() override { return {}; }
    bool Grab(const TScreenRect&, TGrabbedImage&) override { return false; }
    bool UsesSharedMemory() const override { return true; }
    bool GrabCursor(TCursorImage&) override { return false; }
    bool IsScreenCast() const override { return true; }
    bool StartCapture(const TCaptureStart&, QString& error) override {
        std::unique_lock lock(FMutex);
        FChanged.wait(lock, [this] { return FWithdrawn; });
        error = u"withdrawn"_s;
        return false;
    }
    void CancelCapture() override {
        std::lock_guard lock(FMutex);
        FWithdrawn = true;
        Withdrawals.fetch_add(1);
        FChanged.notify_all();
    }

    static inline std::atomic<int> Withdrawals{0};

private:
    std::mutex FMutex;
    std::condition_variable FChanged;
    bool FWithdrawn = false;
};

enum class TAnswer { ClickTray, ClickExit, CloseBox, PressEnter, PressEscape };

// Answers the exit choice whenever it opens and notes what it showed.
class TExitTipAnswerer {
public:
    explicit TExitTipAnswerer(TAnswer answer) : FAnswer(answer) {
        FTimer.setInterval(10);
        QObject::connect(&FTimer, &QTimer::timeout, [this] { Answer(); });
        FTimer.start();
    }

    int Asked = 0;
    QString Caption;
    QSize Size;
    QString TrayText;
    QString ExitText;
    bool ExitIsDefault = false;
    QRect TrayGeometry;
    QRect ExitGeometry;

private:
    void Answer() {
        auto* tip = qobject_cast<TExitChoiceDialog*>(QApplication::activeModalWidget());
        if (!tip)
            return;
        ++Asked;
        Caption = tip->windowTitle();
        Size = tip->size();
        TrayText = tip->BtnTray->text();
        ExitText = tip->BtnExit->text();
        ExitIsDefault = tip->BtnExit->isDefault();
        TrayGeometry = tip->BtnTray->geometry();
        ExitGeometry = tip->BtnExit->geometry();
        switch (FAnswer) {
        case TAnswer::ClickTray:
            QTest::mouseClick(tip->BtnTray, Qt::LeftButton);
            break;
        case TAnswer::ClickExit:
            QTest::mouseClick(tip->BtnExit, Qt::LeftButton);
            break;
        case TAnswer::CloseBox:
            tip->close();
            break;
        case TAnswer::PressEnter:
            QTest::keyClick(tip, Qt::Key_Return);
            break;
        case TAnswer::PressEscape:
            QTest::keyClick(tip, Qt::Key_Escape);
            break;
        }
    }

    TAnswer FAnswer;
    QTimer FTimer;
};

// Runs the event loop with `action` started inside it. 0 when the program ended (the loop was
// told to end with 0), kStillRunning when it still ran 300 ms after the action.
int RunProgramLoop(const std::function<void()>& action) {
    QTimer stillRunning;
    stillRunning.setSingleShot(true);
    QObject::connect(&stillRunning, &QTimer::timeout,
                     [] { QCoreApplication::exit(kStillRunning); });
    QTimer::singleShot(0, &stillRunning, [&] {
        action();
        stillRunning.start(300);
    });
    return QApplication::exec();
}

class ExitChoiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FDir.isValid());
        Options() = TOptions();
        Runtime() = TRuntimeValues();
        FFs = std::make_unique<TFakeFileSystem>(FDir.path());
        InstallPlatformFakesForTesting({.FileSystem = FFs.get()});
        FMain = std::make_unique<TFmMain>(FSession);
        ApplyLanguage();
        FMain->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(FMain.get()));
    }
    void TearDown() override {
        FMain.reset();
        InstallPlatformFakesForTesting({});
        Options() = TOptions();
        Runtime() = TRuntimeValues();
    }

    QTemporaryDir FDir;
    std::unique_ptr<TFakeFileSystem> FFs;
    TRecordingSession FSession;
    std::unique_ptr<TFmMain> FMain;
};

// Every way of closing the main window asks; Yes ends the program, No minimises the window
// (this platform has no tray, so hiding it would lose it), Cancel leaves everything.
TEST_F(ExitChoiceTest, ClosingTheMainWindowAsksTheExitChoice) {
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    struct TCase {
        const char* Name;
        std::function<void(TFmMain&)> Close;
        TAnswer Answer;
        int LoopResult;
        bool Visible;
        bool Minimized;
    };
    const TCase cases[] = {
        {"close box, Exit Program", [](TFmMain& m) { m.close(); }, TAnswer::ClickExit, 0, false,
         false},
        {"Exit button, Enter", [](TFmMain& m) { QTest::mouseClick(m.BtnExit, Qt::LeftButton); },
         TAnswer::PressEnter, 0, false, false},
        {"Exit button, Minimize to Tray",
         [](TFmMain& m) { QTest::mouseClick(m.BtnExit, Qt::LeftButton); }, TAnswer::ClickTray,
         kStillRunning, true, true},
        {"menu's Exit, close box", [](TFmMain& m) { m.MnExit->trigger(); }, TAnswer::CloseBox,
         kStillRunning, true, false},
        {"close box, Escape", [](TFmMain& m) { m.close(); }, TAnswer::PressEscape, kStillRunning,
         true, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TearDown();
        SetUp();
        TExitTipAnswerer answerer(c.Answer);
        EXPECT_EQ(RunProgramLoop([&] { c.Close(*FMain); }), c.LoopResult);
        EXPECT_EQ(answerer.Asked, 1);
        EXPECT_EQ(FMain->isVisible(), c.Visible);
        EXPECT_EQ(FMain->isMinimized(), c.Minimized);
    }
}

TEST_F(ExitChoiceTest, TheExitChoiceDialog) {
    TExitTipAnswerer answerer(TAnswer::CloseBox);
    FMain->close();
    ASSERT_EQ(answerer.Asked, 1);
    EXPECT_EQ(answerer.Caption, u"退出"_s); // the main window's Exit button
    EXPECT_EQ(answerer.Size, QSize(190, 140));
    EXPECT_EQ(answerer.TrayText, u"最小化到托盘"_s);
    EXPECT_EQ(answerer.ExitText, u"退出程序"_s);
    EXPECT_TRUE(answerer.ExitIsDefault);
    // Both fill the width inside the 16-pixel border, Minimize to Tray on top.
    EXPECT_EQ(answerer.TrayGeometry.left(), 16);
    EXPECT_EQ(answerer.TrayGeometry.top(), 16);
    EXPECT_EQ(answerer.TrayGeometry.width(), 190 - 32);
    EXPECT_EQ(answerer.ExitGeometry.left(), 16);
    EXPECT_EQ(answerer.ExitGeometry.width(), 190 - 32);
    EXPECT_EQ(answerer.ExitGeometry.bottom(), 140 - 16 - 1);
    EXPECT_LT(answerer.TrayGeometry.bottom(), answerer.ExitGeometry.top());
}

// The session's log-off asks the same; only Exit Program lets it go on, and the program then
// ends. A session that allows no questions is let go without one.
TEST_F(ExitChoiceTest, LogOffAsksTheSameChoice) {
    struct TCase {
        const char* Name;
        bool MayAsk;
        TAnswer Answer;
        bool MayEnd;
        int Asked;
        int LoopResult;
        bool Visible;
        bool Minimized;
    };
    const TCase cases[] = {
        {"Exit Program", true, TAnswer::ClickExit, true, 1, 0, true, false},
        {"Minimize to Tray", true, TAnswer::ClickTray, false, 1, kStillRunning, true, true},
        {"close box", true, TAnswer::CloseBox, false, 1, kStillRunning, true, false},
        {"no questions allowed", false, TAnswer::ClickTray, true, 0, 0, true, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TearDown();
        SetUp();
        TExitTipAnswerer answerer(c.Answer);
        bool mayEnd = !c.MayEnd;
        EXPECT_EQ(RunProgramLoop([&] { mayEnd = FMain->QueryEndSession(c.MayAsk); }), c.LoopResult);
        EXPECT_EQ(mayEnd, c.MayEnd);
        EXPECT_EQ(answerer.Asked, c.Asked);
        EXPECT_EQ(FMain->isMinimized(), c.Minimized);
        EXPECT_EQ(FMain->isVisible(), c.Visible);
    }
}

TEST_F(ExitChoiceTest, ExitProgramEndsWithoutAsking) {
    TExitTipAnswerer answerer(TAnswer::CloseBox);
    EXPECT_EQ(RunProgramLoop([&] { FMain->Tray->MnExitProgram->trigger(); }), 0);
    EXPECT_EQ(answerer.Asked, 0);
}

TEST_F(ExitChoiceTest, ShowMainWindowBringsBackAMinimizedWindow) {
    TExitTipAnswerer answerer(TAnswer::ClickTray);
    FMain->close();
    ASSERT_TRUE(FMain->isMinimized());
    FMain->Tray->MnShowMainWindow->trigger();
    EXPECT_TRUE(FMain->isVisible());
    EXPECT_FALSE(FMain->isMinimized());
}

TEST_F(ExitChoiceTest, TrayMenuItemsAndTexts) {
    TTrayMenu& tray = *FMain->Tray;
    EXPECT_TRUE(tray.TrayIcon1->isVisible());
    EXPECT_EQ(tray.TrayIcon1->toolTip(), u"Marowen"_s);
    EXPECT_FALSE(tray.TrayIcon1->icon().isNull());
    QStringList items;
    for (const QAction* a : tray.PMTray->actions())
        items.append(a->isSeparator() ? u"-"_s
                                      : a->text() + (a->isEnabled() ? u""_s : u" (off)"_s));
    EXPECT_EQ(items, (QStringList{u"显示主窗口"_s, u"-"_s, u"暂停 (off)"_s, u"继续 (off)"_s,
                                  u"停止 (off)"_s, u"-"_s, u"退出程序"_s}));

    // Opening the menu shows the hotkeys in force as shortcut texts, with the captions kept.
    FMain->PauseHotkeyStr = u"F2"_s;
    FMain->StopHotkeyStr = u"f3"_s;
    Q_EMIT tray.PMTray->aboutToShow();
    EXPECT_EQ(TTrayMenu::ShortcutOf(tray.MnPause), u"F2"_s);
    EXPECT_EQ(TTrayMenu::ShortcutOf(tray.MnResume), u"F2"_s);
    EXPECT_EQ(TTrayMenu::ShortcutOf(tray.MnStop), u"F3"_s);
    EXPECT_EQ(TTrayMenu::CaptionOf(tray.MnPause), u"暂停"_s);
    EXPECT_EQ(TTrayMenu::ShortcutOf(tray.MnShowMainWindow), QString());
    // Texts applied again keep the shortcut texts.
    ApplyLanguage();
    EXPECT_EQ(TTrayMenu::ShortcutOf(tray.MnStop), u"F3"_s);
    EXPECT_EQ(TTrayMenu::CaptionOf(tray.MnStop), u"停止"_s);

    FMain->PauseHotkeyStr = u"无热键"_s;
    FMain->StopHotkeyStr.clear();
    Q_EMIT tray.PMTray->aboutToShow();
    for (const QAction* a : {tray.MnPause, tray.MnResume, tray.MnStop})
        EXPECT_EQ(a->text(), TTrayMenu::CaptionOf(a));
}

// While the desktop asks whether the screen may be shared, the tray offers Stop alone, as the
// second start's --stop does: it withdraws the question and the start ends unrecorded.
TEST_F(ExitChoiceTest, TrayStopWithdrawsTheDesktopsQuestion) {
    InstallPlatformFakesForTesting(
        {.FileSystem = FFs.get(), .ScreenGrabber = [](const TScreenGrabberSettings&) {
             return std::unique_ptr<IScreenGrabber>(std::make_unique<TUnansweredScreenCast>());
         }});
    TTrayMenu& tray = *FMain->Tray;
    std::vector<TRecordingEnd> ends;
    QObject::connect(&FSession, &TRecordingSession::Ended,
                     [&](const TRecordingEnd& end) { ends.push_back(end); });
    const auto enabled = [&] {
        return QList<bool>{tray.MnPause->isEnabled(), tray.MnResume->isEnabled(),
                           tray.MnStop->isEnabled()};
    };
    Options().AudioDevices = u"None"_s;
    Options().StoreDir = FDir.path();
    TRecordingRequest request =
        BuildRecordingRequest(TRecordMode::FullScreen, Options(), Runtime());
    request.OutputFileName = FDir.filePath(u"cast.mp4"_s);
    const int withdrawn = TUnansweredScreenCast::Withdrawals;
    QStringList told;
    SetMessageSinkForTesting([&](const TMessageBoxCall& call) {
        told.append(call.Text);
        return QMessageBox::Ok;
    });

    ASSERT_TRUE(FSession.Start(request));
    EXPECT_EQ(enabled(), (QList<bool>{false, false, true}));
    // Pausing has nothing to act on yet.
    tray.MnPause->trigger();
    EXPECT_EQ(FSession.Phase(), TRecordingPhase::Opening);

    tray.MnStop->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ends.empty(); }, 10000));
    EXPECT_EQ(TUnansweredScreenCast::Withdrawals, withdrawn + 1);
    EXPECT_FALSE(ends[0].Started);
    EXPECT_FALSE(FSession.Running());
    EXPECT_EQ(enabled(), (QList<bool>{false, false, false}));
    EXPECT_FALSE(QFile::exists(request.OutputFileName));
    // The main window comes back; the user's own Stop needs no error box.
    EXPECT_TRUE(told.isEmpty()) << told.join(u'\n').toStdString();
    SetMessageSinkForTesting({});
}

} // namespace
