// The main user path in the program: a record button of the main window, its dialog, Start,
// the toolbar and the recording, Stop, the completion window and the file in the store folder.
#include "app/fake_file_system.h"
#include "app/fm_main.h"
#include "app/program.h"
#include "app/recording_shortcuts.h"
#include "control/completion_window.h"
#include "control/fm_record_border.h"
#include "control/fm_tool_bar.h"
#include "control/recording_session.h"
#include "engine/recording_job.h"
#include "foreign_window.h"
#include "lang/apply_language.h"
#include "options/help_pages.h"
#include "options/options.h"
#include "options/runtime_values.h"
#include "platform/file_system.h"
#include "platform/platform_services.h"
#include "platform/test_windows.h"
#include "setup/area_fields.h"
#include "setup/fake_hotkey_claims.h"
#include "setup/fm_record_area_tip.h"
#include "setup/fm_record_camera.h"
#include "setup/fm_record_screen.h"
#include "setup/fm_record_window_tip.h"
#include "setup/hotkey_claims.h"
#include "setup/modal_answers.h"
#include "setup/record_launch.h"
#include "support/test_tools.h"
#include "widgets/message_box.h"
#include "widgets/spin_edit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// With MAROWEN_TEST_SCREENSHOTS set to a folder, the dialogs are saved there as shown.
void SaveScreenshot(const QString& name, QWidget* window) {
    // With the variable unset, this returns before the wait below, so ordinary runs lose no time
    // here.
    const QString folder = qEnvironmentVariable("MAROWEN_TEST_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    QTest::qWait(300); // painted
    // The whole screen is grabbed and then cut to the window's frame plus 10 pixels on each side,
    // so the window manager's decoration and whatever overlaps the window are in the picture too.
    const QRect part = window->frameGeometry().adjusted(-10, -10, 10, 10);
    QGuiApplication::primaryScreen()->grabWindow(0).copy(part).save(folder + u'/' + name +
                                                                    u".png"_s);
}

// Linux lists one folder per thread of the process under this path, so the number of entries is
// the number of live threads, those of libraries included.
int ThreadCount() {
    return int(QDir(u"/proc/self/task"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// Each test gets a newly built program over its own scratch folder, with message boxes, file
// system and hotkey claims replaced. Options() and Runtime() outlive a single program, so they are
// reset both before and after a test. Tests click a record button, answer the dialog, then call
// RecordThenStop and RecordedSize in that order.
class RecordLaunchTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FDir.isValid());
        // The camera's name stands before the bar and its generated picture source after it. The
        // camera tests expect this name in the dialog and 640 x 480 as the probed size.
        qputenv("MAROWEN_TEST_CAMERA", "Test Camera|testsrc2=size=640x480:rate=15");
        // The camera probe's throwaway folders go here, apart from other programs' ones.
        QDir().mkpath(FDir.filePath(u"tmp"_s));
        // QDir::temp() follows TMPDIR, so the camera tests can list leftover probe folders there
        // and expect none.
        qputenv("TMPDIR", FDir.filePath(u"tmp"_s).toUtf8());
        Options() = TOptions();
        Runtime() = TRuntimeValues();
        FFs = std::make_unique<TFakeFileSystem>(FDir.path());
        // The installed pointer is borrowed: FFs keeps ownership. It is installed before TProgram
        // is built, so the program's construction already sees the fake.
        InstallPlatformFakesForTesting({.FileSystem = FFs.get()});
        // Message boxes are answered here and their texts kept. A box that offers Yes gets Yes, so
        // questions such as the high-resolution one let the launch go on; others get Ok.
        SetMessageSinkForTesting([this](const TMessageBoxCall& call) {
            FMessages.append(call.Text);
            return call.Buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
        });
        FProgram = std::make_unique<TProgram>();
        FMain = &FProgram->MainWindow();
        FMain->UseHotkeyClaims(&FClaims);
        FBar = &FProgram->ToolBar();
        FSession = &FProgram->Session();
        FMain->show();
        QCoreApplication::processEvents(); // reads the options, applies the texts

        // Set after the event pass above has read the options, so these values stand for the test.
        // "Disble" is the stored spelling: the dialog shows it as 禁用, and the camera test expects
        // the same spelling stored back.
        Options().AudioDevices = u"Disble"_s;
        Options().VideoType = u"MP4"_s;
        Options().StoreDir = FDir.filePath(u"store"_s);
        QDir().mkpath(Options().StoreDir);

        // Closes completion windows as a user would, since they are modal and would hold up the
        // test. The cast gives null for the setup dialogs and when no modal window is open, so
        // those ticks do nothing.
        QObject::connect(&FWatch, &QTimer::timeout, [this] {
            auto* msg = qobject_cast<TCompletionWindow*>(QApplication::activeModalWidget());
            if (!msg || FSeen.contains(msg))
                return;
            // Noted before the click, so a later tick that still finds this window open neither
            // counts nor clicks it again.
            FSeen.append(msg);
            ++FCompleted;
            msg->BtnCancel->click();
        });
        FWatch.start(50);
    }
    void TearDown() override {
        // The order matters: the timer stops first, then the program goes while its file system,
        // claims and message sink are still in place, and the fakes are uninstalled before FFs is
        // destroyed with the fixture.
        FWatch.stop();
        FProgram.reset();
        SetMessageSinkForTesting({});
        InstallPlatformFakesForTesting({});
        Options() = TOptions();
        Runtime() = TRuntimeValues();
    }

    // Reads the folder currently set in the options, so a test that changes StoreDir sees that
    // folder's files. A folder that does not exist gives an empty list.
    QStringList StoredFiles() const { return QDir(Options().StoreDir).entryList(QDir::Files); }

    // Records for a while once the launch has returned, then stops with the toolbar.
    void RecordThenStop() {
        // The launch must have succeeded before this is called. If the toolbar is hidden, the
        // messages collected so far are printed, as they usually tell why nothing started.
        ASSERT_TRUE(FBar->isVisible()) << FMessages.join(u'\n').toStdString();
        EXPECT_FALSE(FMain->isVisible());
        EXPECT_EQ(FSession->Phase(), TRecordingPhase::Recording);
        // Long enough for RecordedSize, which wants more than 0.8 seconds of recording.
        QTest::qWait(1500);
        QTest::mouseClick(FBar->SBtnStop, Qt::LeftButton);
        // Waits for a count of exactly 1, so a test that records more than once must set
        // FCompleted back to 0 in between. Finishing the file may take up to 20 seconds.
        ASSERT_TRUE(WaitUntil([&] { return FCompleted == 1; }, 20000));
        // The watch raises the count before it clicks the window away, so the return of the main
        // window gets a moment more.
        QTest::qWait(300);
        EXPECT_TRUE(FMain->isVisible());
        EXPECT_FALSE(FBar->isVisible());
    }

    // The recording in the store folder: its picture size.
    QSize RecordedSize() {
        const QStringList files = StoredFiles();
        // An ASSERT would need a function returning void, hence the check and the early return.
        // The QSize returned then is invalid, -1 by -1, so the caller's size comparison fails as
        // well.
        EXPECT_EQ(files.size(), 1) << files.join(u',').toStdString();
        if (files.size() != 1)
            return {};
        // The name the session reports must be the file really found. The path is joined with one
        // slash, so StoreDir is set without a trailing one.
        EXPECT_EQ(Options().StoreDir + u'/' + files[0], FSession->LastFileName());
        const TProbe probe = Probe(FSession->LastFileName());
        EXPECT_TRUE(probe.Opened);
        // Well below the 1.5 seconds waited, which leaves room for a slow start of the recording.
        EXPECT_GT(probe.Duration(), 0.8);
        const QJsonObject video = probe.Stream(u"video"_s);
        return QSize(video.value(u"width"_s).toInt(), video.value(u"height"_s).toInt());
    }

    QTemporaryDir FDir = MakeScratchDir();
    std::unique_ptr<TFakeFileSystem> FFs;
    std::unique_ptr<TProgram> FProgram;
    // This and the next two pointers are borrowed from FProgram and are valid until TearDown
    // resets it.
    TFmMain* FMain = nullptr;
    TFmToolBar* FBar = nullptr;
    TRecordingSession* FSession = nullptr;
    // Declared after FProgram and so destroyed before it. The main window holds a pointer to it,
    // which is why TearDown drops the program explicitly.
    TFakeHotkeyClaims FClaims;
    QStringList FMessages;
    QTimer FWatch;
    // Completion windows already handled, compared by address. A freed window's address can be
    // reused, so a test with several recordings clears the list.
    QList<QObject*> FSeen;
    int FCompleted = 0;
};

TEST_F(RecordLaunchTest, RecordAreaFromTheMainWindow) {
    Options().AreaLeft = 600;
    Options().AreaTop = 400;
    Options().AreaWidth = 400;
    Options().AreaHeight = 240;
    // The answer runs while the dialog is open, inside the button click further down. That click
    // returns once the dialog is closed and the launch is done, so the checks after it see the
    // result.
    TModalAnswers<TFmRecordAreaTip> dialogs([](TFmRecordAreaTip& dialog) {
        EXPECT_EQ(AreaFieldsTarget(), &dialog);
        EXPECT_EQ(dialog.windowTitle(), u"录制区域"_s);
        EXPECT_EQ(dialog.CBAudioDevices->currentText(), u"禁用"_s);
        SaveScreenshot(u"record-area-dialog"_s, &dialog);
        // The user types a narrower width.
        dialog.SpinEditWidth->setFocus();
        // Selects the old 400 so that the typed digits replace it instead of being added to it.
        dialog.SpinEditWidth->Edit()->selectAll();
        QTest::keyClicks(dialog.SpinEditWidth->Edit(), u"320"_s);
        QTest::mouseClick(dialog.BtnStart, Qt::LeftButton);
    });
    QTest::mouseClick(FMain->BtnRecordArea, Qt::LeftButton);
    EXPECT_EQ(dialogs.Count, 1);
    EXPECT_EQ(AreaFieldsTarget(), nullptr);
    EXPECT_EQ(Options().AreaWidth, 320);
    EXPECT_EQ(Options().RecordMode, 0);
    EXPECT_EQ(FSession->Request().Mode, TRecordMode::Area);
    EXPECT_EQ(FSession->Request().Record, (TScreenRect{600, 400, 320, 240}));
    // The toolbar starts 4 pixels left of the area, 600 - 4 = 596, and its bottom edge leaves a
    // gap of 8 pixels above the area.
    EXPECT_EQ(FBar->pos(), QPoint(596, 400 - FBar->height() - 8));
    // The frame lies 2 pixels outside the area on each side: 600 - 2 = 598 and 400 - 2 = 398, 320
    // + 4 = 324 wide and 240 + 4 = 244 high. It therefore stays out of the recorded picture.
    EXPECT_EQ(FProgram->RecordBorder().geometry(), QRect(598, 398, 324, 244));
    RecordThenStop();
    EXPECT_EQ(RecordedSize(), QSize(320, 240));
    EXPECT_TRUE(FMessages.isEmpty()) << FMessages.join(u'\n').toStdString();
}

// While the area dialog is open, the frame is dragged with the pointer (through the X server,
// as a user does) and the dialog's fields follow it.
TEST_F(RecordLaunchTest, TheFrameIsDraggedWhileTheAreaDialogIsOpen) {
    Options().AreaLeft = 600;
    Options().AreaTop = 400;
    Options().AreaWidth = 320;
    Options().AreaHeight = 240;
    QPoint seen;
    TModalAnswers<TFmRecordAreaTip> dialogs([&](TFmRecordAreaTip& dialog) {
        QTest::qWait(300); // the frame is shown
        // From a point on the frame's ring, 100 pixels right and 50 down.
        Xdo({"mousemove", "598", "500", "mousedown", "1", "mousemove", "650", "520", "mousemove",
             "698", "550", "mouseup", "1"});
        WaitUntil([&] { return dialog.SpinEditLeft->Value() != 600; }, 3000);
        // Copied out here, because the dialog's fields cannot be read once it has been cancelled
        // and closed.
        seen = QPoint(dialog.SpinEditLeft->Value(), dialog.SpinEditTop->Value());
        dialog.BtnCancel->click();
    });
    QTest::mouseClick(FMain->BtnRecordArea, Qt::LeftButton);
    ASSERT_EQ(dialogs.Count, 1);
    EXPECT_EQ(seen, QPoint(700, 450));
}

// An image watermark whose file does not decode: the user is told once, naming the file,
// while the main window is still there (a box during the recording would be in its
// pictures); the recording goes on without the picture.
TEST_F(RecordLaunchTest, UnreadableWatermarkImageIsToldBeforeTheStart) {
    const QString broken = FDir.filePath(u"broken.png"_s);
    ASSERT_TRUE(WriteNotAPicture(broken));
    Options().WMark_ImageFileName = broken;
    Options().AreaLeft = 600;
    Options().AreaTop = 400;
    Options().AreaWidth = 320;
    Options().AreaHeight = 240;
    QList<bool> mainWindowShown;
    // Takes the place of the fixture's sink so that each message also notes whether the main
    // window was visible at that moment. The two lists grow together, one entry per box.
    SetMessageSinkForTesting([&](const TMessageBoxCall& call) {
        FMessages.append(call.Text);
        mainWindowShown.append(FMain->isVisible());
        return QMessageBox::Ok;
    });
    TModalAnswers<TFmRecordAreaTip> dialogs(
        [](TFmRecordAreaTip& dialog) { QTest::mouseClick(dialog.BtnStart, Qt::LeftButton); });
    QTest::mouseClick(FMain->BtnRecordArea, Qt::LeftButton);
    EXPECT_EQ(FMessages, QStringList{u"水印图片无法读取，本次录制不加图片水印。\n"_s + broken});
    EXPECT_EQ(mainWindowShown, QList<bool>{true});
    RecordThenStop();
    EXPECT_EQ(RecordedSize(), QSize(320, 240));
    // Still one after the whole recording: neither the recording nor its end repeated the message.
    EXPECT_EQ(FMessages.size(), 1);
}

// The store folder is checked before the disk question: one removed since is made again, one
// that cannot be made is said in Chinese and nothing starts.
TEST_F(RecordLaunchTest, TheStoreFolderIsCheckedBeforeTheStart) {
    // A folder cannot be made below a plain file, whatever rights the test runs with, so this
    // failure does not depend on permissions.
    QFile blocker(FDir.filePath(u"blocker"_s));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const struct {
        const char* Name;
        QString Folder;
        bool Records;
    } cases[] = {
        {"removed since", FDir.filePath(u"removed/store"_s), true},
        {"below a plain file", FDir.filePath(u"blocker/store"_s), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Both cases share one program, so what the first left behind is cleared: the messages are
        // compared as a whole, and RecordThenStop waits for the count to reach 1.
        FMessages.clear();
        FCompleted = 0;
        // Each case has its own folder, so RecordedSize finds just the file of this case. For the
        // first case neither "removed" nor "store" exists yet, so both levels have to be made.
        Options().StoreDir = c.Folder;
        Options().AreaLeft = 600;
        Options().AreaTop = 400;
        Options().AreaWidth = 320;
        Options().AreaHeight = 240;
        TModalAnswers<TFmRecordAreaTip> dialogs(
            [](TFmRecordAreaTip& dialog) { QTest::mouseClick(dialog.BtnStart, Qt::LeftButton); });
        QTest::mouseClick(FMain->BtnRecordArea, Qt::LeftButton);
        if (c.Records) {
            EXPECT_TRUE(FMessages.isEmpty()) << FMessages.join(u'\n').toStdString();
            RecordThenStop();
            EXPECT_EQ(RecordedSize(), QSize(320, 240));
        } else {
            EXPECT_EQ(FMessages, QStringList{u"无法创建存储文件夹："_s + c.Folder +
                                             u"\n请在“设置”中选择其他存储文件夹。"_s});
            EXPECT_FALSE(FSession->Running());
            EXPECT_FALSE(FBar->isVisible());
            EXPECT_TRUE(FMain->isVisible());
        }
    }
}

// Where the desktop binds the keys (Wayland), full screen records without any, and the first
// such launch, never a later one, says how the recording's keys are had: through the commands
// where the desktop takes no program's actions, through its shortcut service where it took the
// recording's (each named as offered), without claiming that no keys can be had.
TEST_F(RecordLaunchTest, RecordFullScreenWhereTheDesktopBindsTheKeysTellsHowOnce) {
    FMain->UseKeysBoundInDesktop(true);
    TModalAnswers<TFmRecordScreen> dialogs([](TFmRecordScreen& dialog) {
        EXPECT_FALSE(dialog.ComboBoxPause->isEnabled());
        QTest::mouseClick(dialog.BtnStart, Qt::LeftButton);
    });
    for (const bool shortcutService : {false, true}) {
        SCOPED_TRACE(shortcutService ? "shortcut service" : "no shortcut service");
        FMain->UseDesktopShortcuts(shortcutService);
        // Forgets that the user has been told, so the first launch of each of the two settings
        // counts as a first one again.
        QSettings(UserStateFile(), QSettings::IniFormat).remove(QLatin1String(KeyBindingToldKey));
        for (int launch = 1; launch <= 2; ++launch) {
            SCOPED_TRACE(launch);
            FMessages.clear();
            // The count runs on over the four launches, so each is compared with the value just
            // before it.
            const int before = dialogs.Count;
            QTest::mouseClick(FMain->BtnRecordScreen, Qt::LeftButton);
            EXPECT_EQ(dialogs.Count, before + 1);
            QStringList tellings;
            // Other messages, such as the resolution question, may be in the list as well. The
            // command text picks out those about the keys.
            for (const QString& m : FMessages)
                if (m.contains(u"marowen --toggle-pause"_s))
                    tellings.append(m);
            ASSERT_EQ(tellings.size(), launch == 1 ? 1 : 0) << FMessages.join(u'\n').toStdString();
            if (launch == 1) {
                const QString& told = tellings[0];
                EXPECT_TRUE(told.contains(u"marowen --stop"_s));
                // The text speaks of the desktop not allowing keys exactly when there is no
                // shortcut service. With a service, the loop below expects each action's
                // description and preferred key instead.
                EXPECT_EQ(told.contains(u"不允许"_s), !shortcutService) << told.toStdString();
                for (const TDesktopShortcut& action : RecordingShortcuts()) {
                    EXPECT_EQ(told.contains(action.Description), shortcutService)
                        << told.toStdString();
                    EXPECT_EQ(told.contains(action.PreferredKey), shortcutService);
                }
            }
            // The desktop binds the keys here, so the program must not even try to claim one
            // itself.
            EXPECT_TRUE(FClaims.Log.isEmpty());
            RecordThenStop();
            FCompleted = 0;
            FSeen.clear(); // the next completion window may take the freed one's address
            // Leaves the store folder empty for the next launch.
            QFile::remove(FSession->LastFileName());
        }
    }
}

TEST_F(RecordLaunchTest, RecordFullScreenAnswersTheResolutionQuestion) {
    TModalAnswers<TFmRecordScreen> dialogs([](TFmRecordScreen& dialog) {
        EXPECT_EQ(dialog.ComboBoxPause->currentText(), u"F1"_s);
        EXPECT_EQ(dialog.ComboBoxStop->currentText(), u"F2"_s);
        SaveScreenshot(u"record-full-screen-dialog"_s, &dialog);
        dialog.CheckBoxRecordCursor->setChecked(true);
        QTest::mouseClick(dialog.BtnStart, Qt::LeftButton);
    });
    QTest::mouseClick(FMain->BtnRecordScreen, Qt::LeftButton);
    EXPECT_EQ(dialogs.Count, 1);
    // The 1920 x 1080 test screen asks first.
    ASSERT_FALSE(FMessages.isEmpty());
    // The fixture's sink answers this question with Yes, which lets the launch go on at full size.
    EXPECT_EQ(FMessages[0], TFmRecordScreen::HighResolutionQuestion());
    EXPECT_EQ(FMain->PauseHotkeyStr, u"F1"_s);
    EXPECT_EQ(FMain->StopHotkeyStr, u"F2"_s);
    EXPECT_EQ(FClaims.Claimed, (QSet<QString>{u"F1"_s, u"F2"_s}));
    EXPECT_TRUE(Options().CursorCapture);
    EXPECT_EQ(Options().RecordMode, 2);
    // The picture ends at y 1080, so the toolbar lies 100 pixels below it and is not recorded. It
    // still counts as visible, and RecordThenStop can click its button.
    EXPECT_EQ(FBar->pos(), QPoint(0, 1180));
    RecordThenStop();
    EXPECT_EQ(RecordedSize(), QSize(1920, 1080));
    EXPECT_EQ(FMessages.size(), 1) << FMessages.join(u'\n').toStdString();
}

// Within one run the full-screen dialog offers what the last full-screen recording used.
TEST_F(RecordLaunchTest, FullScreenDialogKeepsTheLastKeysAndCursorChoice) {
    // Tells the two dialogs apart: the first makes its choices and starts, the second is checked
    // and cancelled.
    int shown = 0;
    TModalAnswers<TFmRecordScreen> dialogs([&](TFmRecordScreen& dialog) {
        ++shown;
        if (shown == 1) {
            EXPECT_FALSE(dialog.CheckBoxRecordCursor->isChecked());
            dialog.CheckBoxRecordCursor->setChecked(true);
            // Keys other than the F1 and F2 offered at first, so the second dialog cannot pass by
            // showing its defaults.
            dialog.ComboBoxPause->setCurrentIndex(dialog.ComboBoxPause->findText(u"F5"_s));
            dialog.ComboBoxStop->setCurrentIndex(dialog.ComboBoxStop->findText(u"F7"_s));
            QTest::mouseClick(dialog.BtnStart, Qt::LeftButton);
            return;
        }
        EXPECT_TRUE(dialog.CheckBoxRecordCursor->isChecked());
        EXPECT_EQ(dialog.ComboBoxPause->currentText(), u"F5"_s);
        EXPECT_EQ(dialog.ComboBoxStop->currentText(), u"F7"_s);
        dialog.BtnCancel->click();
    });
    QTest::mouseClick(FMain->BtnRecordScreen, Qt::LeftButton);
    EXPECT_EQ(FClaims.Claimed, (QSet<QString>{u"F5"_s, u"F7"_s}));
    RecordThenStop();
    // The end of the recording has released both keys, yet the next dialog must still offer them.
    EXPECT_TRUE(FClaims.Claimed.isEmpty());
    QTest::mouseClick(FMain->BtnRecordScreen, Qt::LeftButton);
    EXPECT_EQ(dialogs.Count, 2);
}

TEST_F(RecordLaunchTest, RecordWindowOfTheTest) {
    TQuadrantWindow target(QRect(700, 300, 400, 300));
    auto grabber = CreateScreenGrabber();
    // The window must be on the screen before its handle is used as the recording's target.
    ASSERT_TRUE(grabber && target.ShowAndWait(*grabber));
    Options().RecordWindowHandle = int32_t(target.Handle());
    TModalAnswers<TFmRecordWindowTip> dialogs([&](TFmRecordWindowTip& dialog) {
        EXPECT_EQ(dialog.LEditWindowHandle->text(), QString::number(target.Handle()));
        SaveScreenshot(u"record-window-dialog"_s, &dialog);
        QTest::mouseClick(dialog.BtnStart, Qt::LeftButton);
    });
    QTest::mouseClick(FMain->BtnRecordWindow, Qt::LeftButton);
    EXPECT_EQ(dialogs.Count, 1);
    EXPECT_EQ(Options().RecordMode, 1);
    // Unlike for an area, the toolbar is flush with the window's left edge at 700. The gap of 8
    // pixels above it is the same.
    EXPECT_EQ(FBar->pos(), QPoint(700, 300 - FBar->height() - 8));
    RecordThenStop();
    EXPECT_EQ(RecordedSize(), QSize(400, 300));
    EXPECT_TRUE(FMessages.isEmpty()) << FMessages.join(u'\n').toStdString();
}

TEST_F(RecordLaunchTest, WindowClosedAfterOkRecordsNothing) {
    auto target = std::make_unique<TQuadrantWindow>(QRect(700, 300, 400, 300));
    auto grabber = CreateScreenGrabber();
    auto windows = CreateWindowQueries();
    ASSERT_TRUE(grabber && windows && target->ShowAndWait(*grabber));
    // Kept apart, because the target object is gone by the time the handle is asked about.
    const TWindowHandle handle = target->Handle();
    Options().RecordWindowHandle = int32_t(handle);
    TModalAnswers<TFmRecordWindowTip> dialogs([&](TFmRecordWindowTip& dialog) {
        QTest::mouseClick(dialog.BtnStart, Qt::LeftButton);
        // Destroyed after Start was pressed but before the answer returns, so the launch goes on
        // with a handle that was valid in the dialog. The wait makes sure the window system no
        // longer knows it.
        target.reset();
        ASSERT_TRUE(WaitUntil([&] { return !windows->IsWindow(handle); }));
    });
    QTest::mouseClick(FMain->BtnRecordWindow, Qt::LeftButton);
    EXPECT_EQ(dialogs.Count, 1);
    EXPECT_EQ(FMessages, QStringList{WindowGoneText()});
    EXPECT_FALSE(FBar->isVisible());
    EXPECT_FALSE(FSession->Job().Working());
    EXPECT_TRUE(FMain->isVisible());
    // Gives a recording started by mistake time to create its file before the folder is checked.
    QTest::qWait(500);
    EXPECT_TRUE(StoredFiles().isEmpty());
}

// A launch during a recording (the tray can show the main window) used to reset the toolbar,
// overwrite the file name and release the hotkeys: nothing could stop the recording then.
TEST_F(RecordLaunchTest, LaunchIsRefusedWhileARecordingRuns) {
    // Width and height stay at the defaults of TOptions, which the size check at the end takes to
    // be 320 x 240.
    Options().AreaLeft = 600;
    Options().AreaTop = 400;
    TModalAnswers<TFmRecordAreaTip> areaDialogs(
        [](TFmRecordAreaTip& dialog) { QTest::mouseClick(dialog.BtnStart, Qt::LeftButton); });
    // Expected not to run: the refusal has to come before the dialog, and a Count of 0 shows that
    // it did.
    TModalAnswers<TFmRecordScreen> screenDialogs(
        [](TFmRecordScreen& dialog) { QTest::mouseClick(dialog.BtnStart, Qt::LeftButton); });
    // Sets up a claimed pause key by hand. If the refused launch released the keys, F1 would be
    // missing from the claims below.
    FMain->PauseHotkeyStr = u"F1"_s;
    FClaims.Claimed = {u"F1"_s};
    QTest::mouseClick(FMain->BtnRecordArea, Qt::LeftButton);
    ASSERT_TRUE(FSession->Job().Working());
    const QString recording = FSession->LastFileName();

    FMain->show(); // from the tray
    QTest::mouseClick(FMain->BtnRecordScreen, Qt::LeftButton);
    EXPECT_EQ(screenDialogs.Count, 0);
    EXPECT_EQ(FMessages, QStringList{RecordingRunsText()});
    EXPECT_EQ(FSession->LastFileName(), recording);
    // Still 0, the mode of the running area recording. A full-screen launch that got further would
    // have stored 2.
    EXPECT_EQ(Options().RecordMode, 0);
    EXPECT_EQ(FSession->Phase(), TRecordingPhase::Recording);
    EXPECT_TRUE(FBar->SBtnStop->isEnabled());
    EXPECT_TRUE(FClaims.Claimed.contains(u"F1"_s));

    // Hidden again because RecordThenStop expects the main window to be away during a recording.
    FMain->hide();
    RecordThenStop();
    EXPECT_EQ(RecordedSize(), QSize(320, 240));
}

TEST_F(RecordLaunchTest, RecordCameraLearnsThePictureSizeFromTheProbe) {
    TModalAnswers<TFmRecordCamera> dialogs([](TFmRecordCamera& dialog) {
        EXPECT_EQ(dialog.ComboBoxVideoDevices->currentText(), u"Test Camera"_s);
        SaveScreenshot(u"record-camera-dialog"_s, &dialog);
        QTest::mouseClick(dialog.BtnStart, Qt::LeftButton);
    });
    QTest::mouseClick(FMain->BtnRecordCamera, Qt::LeftButton);
    EXPECT_EQ(dialogs.Count, 1);
    // The size comes from the camera's own picture, 640 x 480 as set in SetUp, and not from the
    // 320 x 240 that the dialog holds before a probe.
    EXPECT_EQ(FSession->Request().OutputSize, QSize(640, 480));
    EXPECT_EQ(Options().VideoDevices, u"Test Camera"_s);
    EXPECT_EQ(Options().AudioDevices, u"Disble"_s);
    EXPECT_EQ(Options().RecordMode, 3);
    RecordThenStop();
    EXPECT_EQ(RecordedSize(), QSize(640, 480));
    // The probe's throwaway output went with the dialog.
    EXPECT_TRUE(QDir::temp().entryList({u"marowen-camera-probe-*"_s}, QDir::Dirs).isEmpty());
}

TEST_F(RecordLaunchTest, CancelDuringTheCameraProbeStopsItAndFreesTheCamera) {
    // The dialog's answer and the picture size it learnt.
    auto probe = [this] {
        TFmRecordCamera dialog(FMain, FMain->RecordSetup());
        ApplyLanguage();
        dialog.SelectOldAudio(u"Disble"_s);
        // Queued, so the click happens once exec() runs its event loop. The dialog is the timer's
        // context, so the click is dropped if the dialog is destroyed first.
        QTimer::singleShot(0, &dialog, [&] { dialog.BtnStart->click(); });
        const int result = dialog.exec();
        return std::make_pair(result, dialog.PictureSize());
    };
    // A complete probe comes first, so threads that libraries start once and keep are already in
    // the count taken below.
    EXPECT_EQ(probe(), std::make_pair(int(QDialog::Accepted), QSize(640, 480)));
    QTest::qWait(300);
    const int threads = ThreadCount();

    {
        // The inner block destroys the dialog before the threads are counted again.
        TFmRecordCamera dialog(FMain, FMain->RecordSetup());
        ApplyLanguage();
        dialog.SelectOldAudio(u"Disble"_s);
        QTimer::singleShot(0, &dialog, [&] {
            dialog.BtnStart->click();
            // Start returns while the probe is still running, so the cancel that follows in the
            // same handler falls into the middle of it.
            EXPECT_TRUE(dialog.Probing());
            dialog.BtnCancel->click();
        });
        EXPECT_EQ(dialog.exec(), QDialog::Rejected);
        EXPECT_FALSE(dialog.Probing());
        // The cancelled probe has left the initial size in place; a finished one would have given
        // 640 x 480.
        EXPECT_EQ(dialog.PictureSize(), QSize(320, 240));
    }
    // Threads may end a little after the dialog, hence the wait. Fewer than before is accepted
    // too, as a thread in the first count may have ended since.
    EXPECT_TRUE(WaitUntil([&] { return ThreadCount() <= threads; }, 3000))
        << ThreadCount() << " threads, " << threads << " before";
    // The camera opens again.
    EXPECT_EQ(probe(), std::make_pair(int(QDialog::Accepted), QSize(640, 480)));
    EXPECT_TRUE(QDir::temp().entryList({u"marowen-camera-probe-*"_s}, QDir::Dirs).isEmpty());
}

} // namespace
