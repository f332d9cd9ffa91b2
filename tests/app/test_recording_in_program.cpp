// A whole area recording in the program: its long-lived windows joined by the composition
// root, the session, and the completion window that the end opens.
#include "app/fake_file_system.h"
#include "app/fm_main.h"
#include "app/program.h"
#include "app/qt_print.h"
#include "control/completion_window.h"
#include "control/fm_camera_preview.h"
#include "control/fm_record_border.h"
#include "control/fm_tool_bar.h"
#include "control/recording_session.h"
#include "engine/frame_log.h"
#include "engine/recording_job.h"
#include "options/options.h"
#include "options/runtime_values.h"
#include "platform/test_windows.h"
#include "support/test_tools.h"
#include "widgets/message_box.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// With MAROWEN_TEST_SCREENSHOTS set to a folder, the screen is saved there at a few moments,
// for people who want to see the windows.
void SaveScreenshot(const QString& name, const QRect& part) {
    const QString folder = qEnvironmentVariable("MAROWEN_TEST_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    QTest::qWait(300); // painted
    QGuiApplication::primaryScreen()->grabWindow(0).copy(part).save(folder + u'/' + name +
                                                                    u".png"_s);
}

class RecordingInProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FDir.isValid());
        Options() = TOptions();
        Runtime() = TRuntimeValues();
        FFs = std::make_unique<TFakeFileSystem>(FDir.path());
        InstallPlatformFakesForTesting({.FileSystem = FFs.get()});
        SetMessageSinkForTesting([this](const TMessageBoxCall& call) {
            FMessages.append(call.Title + u'|' + call.Text);
            return QMessageBox::Ok;
        });
        FProgram = std::make_unique<TProgram>();
        FMain = &FProgram->MainWindow();
        FBar = &FProgram->ToolBar();
        FMain->show();
        QCoreApplication::processEvents(); // reads the options, applies the texts

        Options().AudioDevices = u"None"_s;
        Options().VideoType = u"MP4"_s;
        Options().StoreDir = FDir.filePath(u"store"_s);
        QDir().mkpath(Options().StoreDir);
        FFileName = Options().StoreDir + u"/20240101-120000.00.mp4"_s;

        // The completion windows that open, with what they show; each is closed with Cancel.
        QObject::connect(&FWatch, &QTimer::timeout, [this] {
            auto* msg = qobject_cast<TCompletionWindow*>(QApplication::activeModalWidget());
            if (!msg || FSeenWindows.contains(msg))
                return;
            FSeenWindows.append(msg);
            FCompleted.append(QStringList{msg->windowTitle(), msg->LabelCompleted->text(),
                                          msg->LabelFileName->text(), msg->StoreFolder(),
                                          msg->BtnPlay->text(), msg->BtnCancel->text()});
            FMainVisibleBehind = FMain->isVisible();
            SaveScreenshot(u"completion-window"_s, msg->frameGeometry().adjusted(-20, -20, 20, 20));
            msg->BtnCancel->click();
        });
        FWatch.start(50);
    }
    void TearDown() override {
        FWatch.stop();
        FProgram.reset();
        SetMessageSinkForTesting({});
        InstallPlatformFakesForTesting({});
        Options() = TOptions();
        Runtime() = TRuntimeValues();
    }

    // The launch's part for an area once its dialog is confirmed.
    void LaunchArea(const QRect& area) {
        TRecordingRequest request = BuildRecordingRequest(TRecordMode::Area, Options(), Runtime());
        request.Record = {area.left(), area.top(), area.width(), area.height()};
        request.OutputFileName = FFileName;
        FMain->hide();
        FProgram->Session().Start(request);
    }

    QTemporaryDir FDir = MakeScratchDir();
    std::unique_ptr<TProgram> FProgram;
    TFmMain* FMain = nullptr;
    TFmToolBar* FBar = nullptr;
    QString FFileName;
    std::unique_ptr<TFakeFileSystem> FFs;
    QStringList FMessages;
    QTimer FWatch;
    QList<QObject*> FSeenWindows;
    QList<QStringList> FCompleted;
    bool FMainVisibleBehind = false;
};

TEST_F(RecordingInProgramTest, AreaRecordingEndsInOneCompletionWindow) {
    EXPECT_EQ(
        FProgram->ExistingWindows(),
        (QStringList{u"MainWindow"_s, u"AreaSelection"_s, u"AreaFrame"_s, u"RecordBorder"_s,
                     u"CameraPreview"_s, u"ToolBar"_s, u"WindowPicker"_s, u"SelectionOverlay"_s}));
    EXPECT_EQ(FBar->SBtnPause->text(), u"暂停"_s);

    // The frame log is asked for by a file in the store folder.
    QFile marker(Options().StoreDir + u"/0-test.txt"_s);
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    LaunchArea(QRect(600, 400, 320, 240));
    ASSERT_TRUE(FMessages.isEmpty()) << FMessages.join(u'\n').toStdString();
    EXPECT_TRUE(FBar->isVisible());
    EXPECT_FALSE(FMain->isVisible());
    QTest::qWait(1200);
    SaveScreenshot(u"toolbar-recording"_s, QRect(550, 320, 420, 340));
    FBar->SBtnPause->click();
    EXPECT_EQ(FProgram->Session().Phase(), TRecordingPhase::Paused);
    QTest::qWait(1500);
    FBar->SBtnResume->click();
    EXPECT_EQ(FProgram->Session().Phase(), TRecordingPhase::Recording);
    QTest::qWait(1000);
    FBar->SBtnStop->click();
    ASSERT_TRUE(WaitUntil([&] { return !FCompleted.isEmpty(); }, 20000));
    QTest::qWait(800);

    ASSERT_EQ(FCompleted.size(), 1);
    EXPECT_EQ(FCompleted[0],
              (QStringList{u"Marowen"_s, u"录制完成，谢谢您的使用！"_s, u"20240101-120000.00.mp4"_s,
                           Options().StoreDir, u"播放"_s, u"取消"_s}));
    EXPECT_TRUE(FMainVisibleBehind);
    EXPECT_TRUE(FMain->isVisible());
    EXPECT_FALSE(FBar->isVisible());
    EXPECT_FALSE(FProgram->RecordBorder().isVisible());
    EXPECT_TRUE(FMessages.isEmpty()) << FMessages.join(u'\n').toStdString();

    // The main window wrote the frame log beside the recording before the window opened.
    QFile log(FrameLogFileName(FFileName));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readLine().startsWith("2="));

    const TProbe probe = Probe(FFileName);
    ASSERT_TRUE(probe.Opened);
    EXPECT_EQ(probe.Stream(u"video"_s).value(u"width"_s).toInt(), 320);
    EXPECT_NEAR(probe.Duration(), 2.2, 0.8); // 1.2 s + 1 s recorded, 1.5 s paused
}

// After ApplyLanguage the error head is the built-in text.
TEST_F(RecordingInProgramTest, FailedStartShowsTheBuiltInErrorText) {
    FFileName = FDir.filePath(u"missing/clip.mp4"_s);
    LaunchArea(QRect(600, 400, 320, 240));
    ASSERT_EQ(FMessages.size(), 1);
    EXPECT_TRUE(FMessages[0].startsWith(u"Marowen|错误代码:1008. "_s))
        << FMessages[0].toStdString();
    EXPECT_TRUE(FMain->isVisible());
    EXPECT_FALSE(FBar->isVisible());
    QTest::qWait(500);
    EXPECT_TRUE(FCompleted.isEmpty());
}

// What the end of a started recording tells: a notice (a sound input lost on the way) comes
// with the error when the recording failed too, and before the completion window when not.
TEST_F(RecordingInProgramTest, EndTellsItsNoticeWithOrWithoutAnError) {
    const QString lost = u"一个声音输入已停止：Monitor of B"_s;
    const struct {
        const char* name;
        QString error;
        QStringList messages;
        bool completed;
    } cases[] = {
        {"failed",
         u"错误代码:1001. 磁盘已满"_s,
         {u"Marowen|错误代码:1001. 磁盘已满\n"_s + lost},
         false},
        {"finished", QString(), {u"Marowen|"_s + lost}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FMessages.clear();
        FCompleted.clear();
        TRecordingEnd end;
        end.ErrorText = c.error;
        end.NoticeText = lost;
        end.FileName = FFileName;
        Q_EMIT FProgram->Session().Ended(end);
        ASSERT_TRUE(WaitUntil([&] { return FMessages.size() >= c.messages.size(); }, 5000));
        QTest::qWait(500);
        EXPECT_EQ(FMessages, c.messages);
        EXPECT_EQ(FCompleted.size(), c.completed ? 1 : 0);
        EXPECT_TRUE(FMain->isVisible());
    }
}

} // namespace
