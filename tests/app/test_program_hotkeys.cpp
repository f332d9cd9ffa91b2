// The program's windows under the test X server with the real global hotkeys: the full-screen
// dialog's lists, recordings paused, resumed and stopped by keys sent through the server and
// by the tray menu, a failed start, and Exit Program during a recording.
#include "app/exit_choice_dialog.h"
#include "app/fake_file_system.h"
#include "app/fm_main.h"
#include "app/platform_hotkey_claims.h"
#include "app/program.h"
#include "app/program_icon.h"
#include "app/qt_print.h"
#include "app/tray_menu.h"
#include "control/completion_window.h"
#include "control/recording_session.h"
#include "engine/recording_job.h"
#include "options/options.h"
#include "options/runtime_values.h"
#include "platform/platform_services.h"
#include "platform/test_windows.h"
#include "platform/x_key_client.h"
#include "setup/hotkey_claims.h"
#include "support/test_tools.h"
#include "widgets/message_box.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

// Last: Xlib's macros clash with Qt's headers.
#include <X11/Xlib.h>

using namespace Qt::StringLiterals;

namespace {

// Enabled state of the tray's Resume, Pause and Stop.
struct TTrayItems {
    bool Resume, Pause, Stop;
    friend bool operator==(const TTrayItems&, const TTrayItems&) = default;
};
void PrintTo(const TTrayItems& t, std::ostream* os) {
    *os << "{resume " << t.Resume << ", pause " << t.Pause << ", stop " << t.Stop << "}";
}

class ProgramHotkeysTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FDir.isValid());
        ASSERT_TRUE(FOther.IsOpen());
        FFs = std::make_unique<TFakeFileSystem>(FDir.path());
        InstallPlatformFakesForTesting({.FileSystem = FFs.get()});
        Options() = TOptions();
        Runtime() = TRuntimeValues();
        SetMessageSinkForTesting([this](const TMessageBoxCall& call) {
            Messages.append(call.Text);
            return QMessageBox::Ok;
        });
        FProgram = std::make_unique<TProgram>();
        FMain = &FProgram->MainWindow();
        FSession = &FProgram->Session();
        QCoreApplication::processEvents(); // reads the options, applies the texts
        // Completion windows are counted and closed as they appear.
        QObject::connect(&FWatch, &QTimer::timeout, [this] {
            if (auto* completed =
                    qobject_cast<TCompletionWindow*>(QApplication::activeModalWidget())) {
                ++Completed;
                completed->reject();
            }
        });
        FWatch.start(20);
        InstallGlobalHotkeys(*FMain);
        ASSERT_NE(FMain->HotkeyClaims(), nullptr);

        Options().AudioDevices = u"None"_s;
        Options().VideoType = u"MP4"_s;
        Options().VideoRate = 10;
        Options().VideoSize = u"640*480 (VGA)"_s;
        Options().StoreDir = FDir.path();
        FFileName = FDir.filePath(u"clip.mp4"_s);
    }
    void TearDown() override {
        FWatch.stop();
        UninstallGlobalHotkeys(*FMain);
        FProgram.reset();
        SetMessageSinkForTesting({});
        InstallPlatformFakesForTesting({});
        Options() = TOptions();
        Runtime() = TRuntimeValues();
    }

    // What the launch does once a dialog is confirmed: the request, the main window hidden,
    // the session's start.
    void Launch(TRecordMode mode, const TScreenRect& record) {
        TRecordingRequest request = BuildRecordingRequest(mode, Options(), Runtime());
        request.Record = record;
        request.OutputFileName = FFileName;
        FMain->hide();
        FSession->Start(request);
    }
    // The full-screen dialog also claims the keys.
    void LaunchFullScreen(const QString& pauseKey, const QString& stopKey) {
        FMain->PauseHotkeyStr = pauseKey;
        FMain->StopHotkeyStr = stopKey;
        ASSERT_TRUE(FMain->HotkeyClaims()->ClaimHotkey(pauseKey));
        ASSERT_TRUE(FMain->HotkeyClaims()->ClaimHotkey(stopKey));
        Launch(TRecordMode::FullScreen, PrimaryScreenRect());
    }
    void LaunchArea() { Launch(TRecordMode::Area, {100, 100, 320, 240}); }

    TRecordingPhase Phase() const { return FSession->Phase(); }
    TTrayItems Tray() const {
        const TTrayMenu& t = *FMain->Tray;
        return {t.MnResume->isEnabled(), t.MnPause->isEnabled(), t.MnStop->isEnabled()};
    }
    // What the menu shows when it opens.
    // The tray icon's tooltip, and whether its icon is the idle program icon.
    QString TrayTip() const { return FMain->Tray->TrayIcon1->toolTip(); }
    bool TrayIconIdle() const {
        return FMain->Tray->TrayIcon1->icon().pixmap(32).toImage() ==
               ProgramIcon().pixmap(32).toImage();
    }
    TTrayItems TrayWhenOpened() const {
        Q_EMIT FMain->Tray->PMTray->aboutToShow();
        return Tray();
    }
    bool WaitForPhase(TRecordingPhase phase, int timeoutMs = 5000) const {
        return WaitUntil([&] { return Phase() == phase; }, timeoutMs);
    }
    bool WaitForEnd() {
        const bool ended = WaitUntil([&] { return Completed > 0 || !Messages.isEmpty(); }, 30000);
        QTest::qWait(300);
        return ended;
    }
    // Whether every lock combination of F`number` can be grabbed by another program.
    bool FreeForOthers(int number) { return FOther.CanGrabAllLockCombinations(number); }

    QTemporaryDir FDir = MakeScratchDir();
    std::unique_ptr<TFakeFileSystem> FFs;
    TOtherKeyClient FOther;
    std::unique_ptr<TProgram> FProgram;
    TFmMain* FMain = nullptr;
    TRecordingSession* FSession = nullptr;
    QString FFileName;
    QTimer FWatch;
    QStringList Messages;
    int Completed = 0;
};

// The full-screen dialog offers what is free: another program's F1 is left out, and the
// program's own keys too.
TEST_F(ProgramHotkeysTest, ListsOfferOnlyFreeKeys) {
    QComboBox pause, stop;
    ASSERT_TRUE(FOther.GrabF(1));
    FillHotkeyCombos(FMain->HotkeyClaims(), &pause, &stop);
    ASSERT_GE(pause.count(), 2);
    EXPECT_EQ(pause.itemText(0), u"F2"_s);
    EXPECT_EQ(pause.currentText(), u"F2"_s);
    EXPECT_EQ(stop.currentText(), u"F3"_s);
    EXPECT_EQ(pause.count(), 11);
    // Filling the lists takes nothing.
    for (int n = 2; n <= 12; ++n)
        EXPECT_TRUE(FreeForOthers(n)) << "F" << n;

    ASSERT_TRUE(FMain->HotkeyClaims()->ClaimHotkey(u"F2"_s));
    FillHotkeyCombos(FMain->HotkeyClaims(), &pause, &stop);
    EXPECT_EQ(pause.itemText(0), u"F3"_s);
    EXPECT_EQ(stop.currentText(), u"F4"_s);
    FMain->HotkeyClaims()->ReleaseHotkey(u"F2"_s);
    EXPECT_TRUE(FreeForOthers(2));
}

// With F1..F11 taken the stop list has no selection, and claiming its empty text takes no
// key at all (key code 0 would take the whole keyboard).
TEST_F(ProgramHotkeysTest, EmptyStopSelectionClaimsNothing) {
    for (int n = 1; n <= 11; ++n)
        ASSERT_TRUE(FOther.GrabF(n)) << "F" << n;
    QComboBox pause, stop;
    FillHotkeyCombos(FMain->HotkeyClaims(), &pause, &stop);
    EXPECT_EQ(pause.count(), 1);
    EXPECT_EQ(pause.currentText(), u"F12"_s);
    EXPECT_EQ(stop.currentIndex(), -1);
    EXPECT_EQ(stop.currentText(), QString());
    EXPECT_FALSE(FMain->HotkeyClaims()->ClaimHotkey(stop.currentText()));
    EXPECT_FALSE(FMain->HotkeyClaims()->ClaimHotkey(u"无热键"_s));
    FOther.UngrabAll();
    EXPECT_TRUE(FOther.CanGrabWholeKeyboard());
}

// F2 pauses and resumes, F3 stops, whatever Caps Lock and Num Lock show; the tray follows;
// at the end the keys are free again and the file plays.
TEST_F(ProgramHotkeysTest, FullScreenRecordingControlledByHotkeys) {
    LaunchFullScreen(u"F2"_s, u"F3"_s);
    ASSERT_TRUE(Messages.isEmpty()) << Messages.join(u'\n').toStdString();
    ASSERT_EQ(Phase(), TRecordingPhase::Recording);
    EXPECT_FALSE(FreeForOthers(2));
    EXPECT_FALSE(FreeForOthers(3));
    EXPECT_EQ(Tray(), (TTrayItems{false, true, true}));
    // The menu shows the keys as shortcut texts.
    EXPECT_EQ(TrayWhenOpened(), (TTrayItems{false, true, true}));
    EXPECT_EQ(TTrayMenu::ShortcutOf(FMain->Tray->MnPause), u"F2"_s);
    EXPECT_EQ(TTrayMenu::ShortcutOf(FMain->Tray->MnResume), u"F2"_s);
    EXPECT_EQ(TTrayMenu::ShortcutOf(FMain->Tray->MnStop), u"F3"_s);
    // The tray says that a recording runs, the toolbar being below the screen.
    EXPECT_TRUE(TrayTip().startsWith(u"Marowen - 录制中"_s)) << TrayTip().toStdString();
    EXPECT_FALSE(TrayIconIdle());
    // MAROWEN_SCREENSHOT_DIR keeps a picture of the open menu.
    if (const QString dir = qEnvironmentVariable("MAROWEN_SCREENSHOT_DIR"); !dir.isEmpty()) {
        FMain->Tray->PMTray->popup(QPoint(1600, 850));
        QTest::qWait(500);
        RunTool(u"import"_s, {u"-window"_s, u"root"_s, dir + u"/tray-menu-recording.png"_s});
        FMain->Tray->PMTray->hide();
    }
    QTest::qWait(1000);

    struct TStep {
        bool Caps, Num;
        TRecordingPhase After;
        TTrayItems Tray;
    };
    const TStep steps[] = {
        {false, false, TRecordingPhase::Paused, {true, false, true}},
        {false, true, TRecordingPhase::Recording, {false, true, true}},
        {true, false, TRecordingPhase::Paused, {true, false, true}},
        {true, true, TRecordingPhase::Recording, {false, true, true}},
    };
    for (const TStep& s : steps) {
        SCOPED_TRACE(testing::Message() << "caps " << s.Caps << " num " << s.Num);
        FOther.SetLocks(s.Caps, s.Num);
        ASSERT_TRUE(TOtherKeyClient::PressKeys({u"F2"_s}));
        ASSERT_TRUE(WaitForPhase(s.After));
        EXPECT_EQ(Tray(), s.Tray);
        EXPECT_EQ(FSession->Job().Paused(), s.After == TRecordingPhase::Paused);
        // With the time and size the toolbar shows.
        EXPECT_TRUE(TrayTip().startsWith(s.After == TRecordingPhase::Paused
                                             ? u"Marowen - 已暂停 00:00:0"_s
                                             : u"Marowen - 录制中 00:00:0"_s))
            << TrayTip().toStdString();
        QTest::qWait(400);
    }
    FOther.SetLocks(true, true);
    ASSERT_TRUE(TOtherKeyClient::PressKeys({u"F3"_s}));
    ASSERT_TRUE(WaitForEnd());
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join(u'\n').toStdString();
    EXPECT_EQ(Completed, 1);
    EXPECT_EQ(Phase(), TRecordingPhase::Ended);
    EXPECT_EQ(Tray(), (TTrayItems{false, false, false}));
    EXPECT_EQ(TrayTip(), u"Marowen"_s);
    EXPECT_TRUE(TrayIconIdle());
    EXPECT_TRUE(FMain->isVisible());
    FOther.SetLocks(false, false);
    EXPECT_TRUE(FreeForOthers(2));
    EXPECT_TRUE(FreeForOthers(3));
    const TProbe probe = Probe(FFileName);
    ASSERT_TRUE(probe.Opened);
    EXPECT_GT(probe.Duration(), 1.0);

    // After the end the pause key does nothing; the stop key's press is harmless.
    ASSERT_TRUE(TOtherKeyClient::PressKeys({u"F2"_s, u"F3"_s}));
    QTest::qWait(300);
    EXPECT_EQ(Phase(), TRecordingPhase::Ended);
}

// A full-screen start that fails (here error 1008: the output cannot be created) gives the
// keys it claimed back to the desktop.
TEST_F(ProgramHotkeysTest, FailedFullScreenStartFreesTheKeys) {
    FFileName = FDir.filePath(u"missing-folder/clip.mp4"_s);
    LaunchFullScreen(u"F4"_s, u"F5"_s);
    ASSERT_EQ(Messages.size(), 1);
    EXPECT_TRUE(Messages[0].contains(u":1008."_s)) << Messages[0].toStdString();
    EXPECT_EQ(Phase(), TRecordingPhase::Ready);
    EXPECT_TRUE(FreeForOthers(4));
    EXPECT_TRUE(FreeForOthers(5));
    EXPECT_TRUE(FMain->isVisible());
    // The program can claim them again for the next try.
    EXPECT_TRUE(FMain->HotkeyClaims()->ClaimHotkey(u"F4"_s));
}

// The tray's items press the toolbar's buttons and follow its states through a recording:
// ready, recording, paused, recording, stopping, ended.
TEST_F(ProgramHotkeysTest, TrayItemsFollowTheToolBarThroughARecording) {
    TTrayMenu& tray = *FMain->Tray;
    EXPECT_EQ(TrayWhenOpened(), (TTrayItems{false, false, false}));
    EXPECT_TRUE(tray.MnShowMainWindow->isEnabled());
    EXPECT_TRUE(tray.MnExitProgram->isEnabled());
    LaunchArea();
    ASSERT_TRUE(Messages.isEmpty()) << Messages.join(u'\n').toStdString();
    EXPECT_EQ(TrayWhenOpened(), (TTrayItems{false, true, true}));
    QTest::qWait(800);
    tray.MnPause->trigger();
    EXPECT_EQ(Phase(), TRecordingPhase::Paused);
    EXPECT_EQ(TrayWhenOpened(), (TTrayItems{true, false, true}));
    tray.MnPause->trigger(); // pressed while disabled: nothing
    EXPECT_EQ(Phase(), TRecordingPhase::Paused);
    QTest::qWait(300);
    tray.MnResume->trigger();
    EXPECT_EQ(Phase(), TRecordingPhase::Recording);
    EXPECT_EQ(TrayWhenOpened(), (TTrayItems{false, true, true}));
    QTest::qWait(800);
    tray.MnStop->trigger(); // returns at once; the end follows when the file is complete
    EXPECT_EQ(Phase(), TRecordingPhase::Stopping);
    EXPECT_EQ(Tray(), (TTrayItems{false, true, false}));
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(Completed, 1);
    EXPECT_EQ(TrayWhenOpened(), (TTrayItems{false, false, false}));
    // Show Main Window brings the main window back from the tray.
    FMain->hide();
    tray.MnShowMainWindow->trigger();
    EXPECT_TRUE(FMain->isVisible());
    EXPECT_TRUE(Probe(FFileName).Opened);
}

// Exit Program during a recording ends the program without asking, and the file it leaves
// is complete.
TEST_F(ProgramHotkeysTest, ExitProgramDuringARecordingFinishesTheFile) {
    LaunchFullScreen(u"F6"_s, u"F7"_s);
    ASSERT_TRUE(Messages.isEmpty()) << Messages.join(u'\n').toStdString();
    QTest::qWait(1500);
    int asked = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (qobject_cast<TExitChoiceDialog*>(QApplication::activeModalWidget())) {
            ++asked;
            QApplication::activeModalWidget()->close();
        }
    });
    watch.start(10);
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    giveUp.start(30000);
    QTimer::singleShot(0, FMain, [this] { FMain->Tray->MnExitProgram->trigger(); });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(FSession->Job().Working());
    const TProbe probe = Probe(FFileName);
    ASSERT_TRUE(probe.Opened);
    EXPECT_GT(probe.Duration(), 1.0);
    EXPECT_EQ(CountVideoFrames(FFileName) > 0, true);
    // No completion window follows an ended program.
    QTest::qWait(300);
    EXPECT_EQ(Completed, 0);
}

} // namespace
