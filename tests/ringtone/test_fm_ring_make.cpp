/*
 * Drives the ringtone window as a user would, with real playback and encoding on sound files that
 * ffmpeg generates once for the suite. The fixture replaces the file choosers, message boxes and
 * file manager by recorders, so a test sets a choice, calls a button's handler and then looks at
 * controls and files. Player and encoder report back through the event loop, hence the waits after
 * each action. Some tests call the report handlers directly to create states that playback would
 * reach slowly or not at all. Times are in microseconds throughout.
 */
#include "platform/file_manager.h"
#include "platform/platform_services.h"
#include "ringtone/fm_ring_make.h"
#include "ringtone/ring_track_bar.h"
#include "support/test_tools.h"
#include "widgets/message_box.h"
#include "widgets/spin_edit.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// The ringtone maker with its real player (on the test run's sound server) and encoder.

namespace {

constexpr int64_t Second = 1000000;
constexpr int64_t Minute = 60 * Second;
// Samples in one MP3 frame, about 26 ms at 44.1 kHz; used as the tolerance for a cut's length,
// since the encoder writes whole frames.
constexpr int Mp3FrameSamples = 1152;

// Lets the window's queued handlers (the change rules) run.
void Settle() {
    QCoreApplication::processEvents();
}

// The predicate is checked before the time, and qWait serves events between checks, so reports
// from the player and encoder can arrive while waiting.
template <class TPredicate> bool WaitFor(TPredicate APredicate, int ATimeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!APredicate()) {
        if (timer.elapsed() > ATimeoutMs)
            return false;
        QTest::qWait(10);
    }
    return true;
}

// Gives an empty array when the file cannot be opened.
QByteArray FileHash(const QString& AFile) {
    QFile f(AFile);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&f);
    return hash.result();
}

// The hidden part files a cut writes beside its ringtone.
QStringList PartFiles(const QString& AFolder) {
    // The names begin with a dot, so without QDir::Hidden the list would be empty even with part
    // files present.
    return QDir(AFolder).entryList({u".*.part.mp3"_s}, QDir::Files | QDir::Hidden | QDir::System);
}

class TFakeFileManager : public IFileManager {
public:
    void Open(const QUrl&, std::function<void()>) override {}
    // Records the file as entry 0 and the folder as entry 1 of a call; the callback is never run.
    void ShowItem(const QString& file, const QString& folder, std::function<void()>) override {
        Calls.append({file, folder});
    }
    QList<QStringList> Calls;
};

// Generated sound files, made once for the suite.
class RingMakeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Shared by the tests of the suite, so they must not change these files; a test that risks
        // or removes its input works on a copy.
        Dir = new QTemporaryDir(MakeScratchDir());
        // 3:20 of 440 Hz, small (8 kHz mono), for the fields and the listening tests.
        Long = Dir->filePath("long.wav");
        ASSERT_TRUE(RunFfmpeg({"-f", "lavfi", "-i", "sine=f=440:r=8000:d=200", Long}));
        // 100 s of 1000 Hz stereo 44.1 kHz, named with two dots, for the cut.
        Song = Dir->filePath("a.b.wav");
        ASSERT_TRUE(
            RunFfmpeg({"-f", "lavfi", "-i", "sine=f=1000:r=44100:d=100", "-ac", "2", Song}));
        Short = Dir->filePath("short.wav");
        ASSERT_TRUE(RunFfmpeg({"-f", "lavfi", "-i", "sine=f=440:r=22050:d=3.5", Short}));
    }
    static void TearDownTestSuite() {
        delete Dir;
        Dir = nullptr;
    }

    void SetUp() override {
        Boxes.clear();
        // Collects message boxes instead of showing them, since a real one would wait for a click.
        // Each is answered with Ok.
        SetMessageSinkForTesting([this](const TMessageBoxCall& ACall) {
            Boxes.append(ACall);
            return QMessageBox::Ok;
        });
        // Installed before the window is built and taken out after it is gone, so the window meets
        // the fakes for its whole life.
        InstallPlatformFakesForTesting({.FileManager = &FileManager});
        W = std::make_unique<TFmRingMake>(QString());
        // The choosers read AudioChoice and RingChoice at the moment of the call, so a test sets
        // them before it clicks. An empty string stands for a cancelled dialog.
        W->ChooseAudioFile = [this] { return AudioChoice; };
        W->ChooseRingFile = [this](const QString& AFolder, const QString& AProposed) {
            // Keeps what the save dialog was offered; an empty list also proves that the dialog
            // was never reached.
            SaveCalls.append({AFolder, AProposed});
            return RingChoice;
        };
    }
    void TearDown() override {
        // The window goes first because closing it may still use the message sink and the file
        // manager.
        W.reset();
        InstallPlatformFakesForTesting({});
        SetMessageSinkForTesting({});
    }

    // Chooses a file through the browse button; waits for the opened report.
    void Load(const QString& AFile, int64_t AExpectedDuration) {
        // The wait relies on the duration being 0 beforehand, as in a new window. A failed ASSERT
        // leaves only this helper, not the test that called it.
        AudioChoice = AFile;
        W->BtnAudioRingClick();
        ASSERT_TRUE(WaitFor([&] { return W->Duration() > 0; }, 3000));
        // The player's duration may differ from the nominal one by up to 10 ms.
        ASSERT_NEAR(double(W->Duration()), double(AExpectedDuration), 10000);
        QTest::qWait(50);
    }
    // Runs a cut through the button; waits for its end.
    void Cut(const QString& AOut) {
        RingChoice = AOut;
        W->BtnMakeRingClick();
        // The buttons must change within the click itself: Stop goes on and Make goes off. Make
        // coming back on is then the sign that the cut has ended, well or badly.
        ASSERT_TRUE(W->BtnStopRing->isEnabled());
        ASSERT_FALSE(W->BtnMakeRing->isEnabled());
        ASSERT_TRUE(WaitFor([&] { return W->BtnMakeRing->isEnabled(); }, 120000));
    }
    // The set of controls that go on and off together.
    std::vector<QWidget*> EnableSet() const {
        // The play time label and the test, make, stop and view buttons follow rules of their own
        // and are left out; tests check them separately.
        return {W->TrackBar1,      W->BtnPlayAudio,     W->LabelStartTime, W->SpinEditStartMin,
                W->LabelStartMin,  W->SpinEditStartSec, W->LabelStartSec,  W->SpinEditStartMSec,
                W->LabelStartMSec, W->BtnSetStartTime,  W->LabelEndTime,   W->SpinEditEndMin,
                W->LabelEndMin,    W->SpinEditEndSec,   W->LabelEndSec,    W->SpinEditEndMSec,
                W->LabelEndMSec,   W->BtnSetEndTime,    W->LabelProgress1, W->LabelProgress2,
                W->Labelfilesize1, W->Labelfilesize2,   W->LabelRingTime1, W->LabelRingTime2};
    }
    // True only when all controls of the set agree, so a mixed state fails for both values.
    bool SetEnabled(bool AEnabled) const {
        for (QWidget* w : EnableSet())
            if (w->isEnabled() != AEnabled)
                return false;
        return true;
    }

    // These live as long as the suite; the members below are new for each test.
    static inline QTemporaryDir* Dir = nullptr;
    static inline QString Long, Song, Short;
    std::unique_ptr<TFmRingMake> W;
    QString AudioChoice;
    QString RingChoice;
    QList<QStringList> SaveCalls;
    QList<TMessageBoxCall> Boxes;
    TFakeFileManager FileManager;
};

} // namespace

TEST_F(RingMakeTest, LayoutTextsAndTheStateWithoutAFile) {
    EXPECT_EQ(W->windowTitle(), u"Marowen - 手机铃声制作"_s);
    EXPECT_EQ(W->size(), QSize(494, 348));
    EXPECT_EQ(W->TrackBar1->width(), 478);
    const std::pair<QWidget*, QString> texts[] = {
        {W->LabelAudioFile, u"音频文件:"_s},
        {W->BtnAudioRing, u"浏览..."_s},
        {W->LabelPlayTime, u"00:00:00.000 / 00:00:00.000"_s},
        {W->BtnPlayAudio, u"播放"_s},
        {W->LabelStartTime, u"开始时间: "_s},
        {W->LabelStartMin, u"    分    "_s},
        {W->LabelStartSec, u"    秒    "_s},
        {W->LabelStartMSec, u"    毫秒"_s},
        {W->BtnSetStartTime, u"捕获开始时间"_s},
        {W->LabelEndTime, u"结束时间: "_s},
        {W->BtnSetEndTime, u"捕获结束时间"_s},
        {W->LabelRingTime1, u"铃声时间: "_s},
        {W->LabelRingTime2, u"00:00:00.000"_s},
        {W->BtnTestRing, u"铃声试听"_s},
        {W->LabelProgress1, u"转换进度: "_s},
        {W->LabelProgress2, u"0 %"_s},
        {W->Labelfilesize1, u"文件尺寸: "_s},
        {W->Labelfilesize2, u"0 KB"_s},
        {W->BtnMakeRing, u"开始制作铃声"_s},
        {W->BtnStopRing, u"停止制作铃声"_s},
        {W->BtnViewRingFile, u"查看铃声文件"_s},
    };
    for (const auto& [widget, text] : texts) {
        // The table mixes labels and buttons. qobject_cast gives null for the wrong type, so what
        // is not a label is read as a button.
        const QString shown = qobject_cast<QLabel*>(widget)
                                  ? qobject_cast<QLabel*>(widget)->text()
                                  : qobject_cast<QPushButton*>(widget)->text();
        EXPECT_EQ(shown, text);
    }
    EXPECT_TRUE(W->BtnAudioRing->isEnabled());
    EXPECT_TRUE(SetEnabled(false));
    // Controls outside the common set, which also start disabled.
    for (QWidget* w :
         {static_cast<QWidget*>(W->LabelPlayTime), static_cast<QWidget*>(W->BtnTestRing),
          static_cast<QWidget*>(W->BtnMakeRing), static_cast<QWidget*>(W->BtnStopRing),
          static_cast<QWidget*>(W->BtnViewRingFile)})
        EXPECT_FALSE(w->isEnabled());
    EXPECT_TRUE(W->EditAudioRing->isReadOnly());
    EXPECT_FALSE(W->TrackBar1->ShowSelRange());
}

TEST_F(RingMakeTest, OpeningAFileFillsTheFieldsAndPlays) {
    Load(Long, 200 * Second);
    EXPECT_EQ(W->EditAudioRing->text(), Long);
    EXPECT_TRUE(W->LabelPlayTime->text().endsWith(" / 03:20.000"));
    EXPECT_TRUE(SetEnabled(true));
    EXPECT_TRUE(W->BtnTestRing->isEnabled());
    EXPECT_TRUE(W->BtnMakeRing->isEnabled());
    // The play time label stays disabled even with a file loaded.
    EXPECT_FALSE(W->LabelPlayTime->isEnabled());
    EXPECT_EQ(W->LabelProgress2->text(), "0%");
    EXPECT_EQ(W->Labelfilesize2->text(), "0 KB");
    // The bar has one step for each pixel of its width.
    EXPECT_EQ(W->TrackBar1->maximum(), W->TrackBar1->width());
    EXPECT_TRUE(W->TrackBar1->ShowSelRange());
    EXPECT_EQ(W->TrackBar1->SelEnd(), W->TrackBar1->maximum());
    // 200 seconds are 3:20, so the minute fields end at 3.
    EXPECT_EQ(W->SpinEditStartMin->maximum(), 3);
    EXPECT_EQ(W->SpinEditEndMin->maximum(), 3);
    EXPECT_EQ(W->StartTime(), 0);
    EXPECT_EQ(W->EndTime(), 200 * Second);
    EXPECT_EQ(W->LabelRingTime2->text(), "03:20.000");
    // Opening a file starts playback without a further click; the button then offers to pause.
    ASSERT_TRUE(WaitFor([&] { return W->BtnPlayAudio->text() == u"暂停"_s; }, 2000));
    // Position reports move the label and the bar.
    ASSERT_TRUE(WaitFor([&] { return W->LabelPlayTime->text().startsWith("00:00."); }, 3000));
    W->BtnPlayAudioClick();
    ASSERT_TRUE(WaitFor([&] { return W->BtnPlayAudio->text() == u"播放"_s; }, 2000));
}

// The player lets the earlier file go when another fails to open: nothing of it stays on
// screen to be played or cut.
TEST_F(RingMakeTest, AFileThatDoesNotOpenLeavesNoFileLoaded) {
    // A good file comes first, so that there is something to be left over when the next one fails.
    Load(Long, 200 * Second);
    const QString bad = Dir->filePath("bad.mp3");
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("no sound here");
    f.close();
    AudioChoice = bad;
    W->BtnAudioRingClick();
    ASSERT_EQ(Boxes.size(), 1);
    EXPECT_EQ(Boxes[0].Title, "Marowen");
    EXPECT_EQ(Boxes[0].Icon, QMessageBox::Warning);
    EXPECT_TRUE(Boxes[0].Text.contains(bad)) << Boxes[0].Text.toStdString();
    // The field names the file that failed although nothing is loaded.
    EXPECT_EQ(W->EditAudioRing->text(), bad);
    EXPECT_TRUE(SetEnabled(false));
    EXPECT_FALSE(W->BtnTestRing->isEnabled());
    EXPECT_FALSE(W->BtnMakeRing->isEnabled());
    EXPECT_EQ(W->Duration(), 0);
    EXPECT_EQ(W->TrackBar1->value(), 0);
    // Cancelling the open dialog changes nothing.
    AudioChoice.clear();
    // The empty choice is a cancelled dialog, so the name shown must stay.
    W->BtnAudioRingClick();
    EXPECT_EQ(W->EditAudioRing->text(), bad);
}

// A set value applies its rule at once, a typed one when it is complete.
TEST_F(RingMakeTest, ChangeRulesThroughTheFields) {
    Load(Long, 200 * Second);
    W->FFPlayer1->Pause();
    W->SetStartTime(1 * Minute);
    W->SetEndTime(2 * Minute);
    // This puts the end at 0:00, before the start at 1:00. The edited value gives way: the end is
    // raised to the start, and the start stays.
    W->SpinEditEndMin->SetValue(0);
    Settle();
    EXPECT_EQ(W->EndTime(), 1 * Minute);
    EXPECT_EQ(W->StartTime(), 1 * Minute);

    // The same typed into the field: the rule waits until the number is complete, when the
    // field is left or Enter is pressed.
    W->show();
    W->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(W.get()));
    for (const bool byEnter : {false, true}) {
        SCOPED_TRACE(byEnter ? "Enter" : "left");
        W->SetEndTime(2 * Minute);
        Settle();
        W->SpinEditEndMin->setFocus();
        W->SpinEditEndMin->Edit()->selectAll();
        QTest::keyClicks(W->SpinEditEndMin, "0");
        Settle();
        // While typing, the end already reads 0, below the start: the rule has not run yet.
        EXPECT_EQ(W->EndTime(), 0);
        if (byEnter)
            QTest::keyClick(W->SpinEditEndMin, Qt::Key_Return);
        else
            W->SpinEditEndSec->setFocus();
        Settle();
        // Leaving the field or pressing Enter raises the end to the start, as a set value did
        // above.
        EXPECT_EQ(W->EndTime(), 1 * Minute);
    }
    // A number of two digits whose first is below the start is not cut short.
    W->SetStartTime(5 * Second);
    W->SetEndTime(9 * Second);
    Settle();
    W->SpinEditEndSec->setFocus();
    W->SpinEditEndSec->Edit()->selectAll();
    // After the first digit the end reads 0:01, below the start at 0:05. A rule applied there
    // would raise it to 5 and spoil the second digit.
    QTest::keyClicks(W->SpinEditEndSec, "12");
    Settle();
    // Moving the focus completes the number; 12 is above 5, so it stays.
    W->SpinEditEndMSec->setFocus();
    Settle();
    EXPECT_EQ(W->EndTime(), 12 * Second);
    EXPECT_EQ(W->StartTime(), 5 * Second);

    W->SetStartTime(1 * Minute);
    W->SetEndTime(2 * Minute);
    // The mirrored case: a start of 3:00 beyond the end at 2:00 is lowered to the end, leaving a
    // segment of no length.
    W->SpinEditStartMin->SetValue(3);
    Settle();
    EXPECT_EQ(W->StartTime(), 2 * Minute);
    EXPECT_EQ(W->LabelRingTime2->text(), "00:00.000");

    W->SetStartTime(10 * Second);
    W->SpinEditEndMin->SetValue(3);
    Settle();
    W->SpinEditEndSec->SetValue(40); // 3:40 beyond 3:20
    Settle();
    // The end is held at the file's length, and 3:20 less the start of 0:10 gives 3:10.
    EXPECT_EQ(W->EndTime(), 200 * Second);
    EXPECT_EQ(W->LabelRingTime2->text(), "03:10.000");
    const int maximum = W->TrackBar1->maximum();
    // The selection is scaled by duration and rounded down: with a bar of 478 steps, 478 * 10 /
    // 200 gives 23.
    EXPECT_EQ(W->TrackBar1->SelStart(), int(maximum * 10 / 200));
    EXPECT_EQ(W->TrackBar1->SelEnd(), maximum);
}

TEST_F(RingMakeTest, CapturesTakeThePlayPosition) {
    Load(Long, 200 * Second);
    W->FFPlayer1->Pause();
    W->FFPlayer1->Seek(2 * Minute + 30500000, 0, true);
    W->SetStartTime(0);
    W->SetEndTime(1 * Minute);
    // The position 2:30.5 lies after the end at 1:00. Unlike a value set in a field, a captured
    // time wins and the other end moves to it.
    W->BtnSetStartTimeClick();
    EXPECT_EQ(W->StartTime(), 2 * Minute + 30500000);
    EXPECT_EQ(W->EndTime(), 2 * Minute + 30500000);
    EXPECT_EQ(W->LabelRingTime2->text(), "00:00.000");

    W->FFPlayer1->Seek(30 * Second, 0, true);
    W->SetStartTime(1 * Minute);
    W->SetEndTime(2 * Minute);
    // The same the other way round: an end captured at 0:30 pulls the start down from 1:00.
    W->BtnSetEndTimeClick();
    EXPECT_EQ(W->StartTime(), 30 * Second);
    EXPECT_EQ(W->EndTime(), 30 * Second);
}

// The test plays the segment and pauses at the first position report at or after its end.
TEST_F(RingMakeTest, ListeningTestPausesAtTheEnd) {
    Load(Long, 200 * Second);
    std::vector<int64_t> reports;
    bool runningAtReport = false;
    int64_t endingReport = -1;
    auto inner = W->FFPlayer1->OnPosition;
    // Wraps the window's own handler and looks at the running flag before and after it, which
    // identifies the report that ended the test. Only reports that arrive during the test are
    // kept, so the ending one is the last in the list.
    W->FFPlayer1->OnPosition = [&](TFFPlayer& APlayer, int64_t APosition) {
        runningAtReport = W->ListeningTestRunning();
        inner(APlayer, APosition);
        if (runningAtReport && !W->ListeningTestRunning())
            endingReport = APosition;
        if (runningAtReport)
            reports.push_back(APosition);
    };
    W->SetStartTime(10 * Second);
    W->SetEndTime(12 * Second);
    W->BtnTestRingClick();
    EXPECT_EQ(W->BtnTestRing->text(), u"停止试听"_s);
    EXPECT_TRUE(SetEnabled(false));
    ASSERT_TRUE(WaitFor([&] { return !W->ListeningTestRunning(); }, 8000));
    EXPECT_EQ(W->BtnTestRing->text(), u"铃声试听"_s);
    EXPECT_TRUE(SetEnabled(true));
    ASSERT_GE(reports.size(), 5u);
    // Playback may begin up to 20 ms before the chosen start and must begin within 150 ms after
    // it.
    EXPECT_GE(reports.front(), 10 * Second - 20000);
    EXPECT_LT(reports.front(), 10 * Second + 150000);
    ASSERT_EQ(endingReport, reports.back());
    EXPECT_GE(endingReport, 12 * Second);
    // Reports come at intervals, so the pause falls on the first one past the end, here at most
    // 200 ms late.
    EXPECT_LT(endingReport, 12 * Second + 200000);
    // Stops short of the last entry, which is the ending report itself; each earlier one has to
    // lie before the end.
    for (size_t i = 0; i + 1 < reports.size(); ++i)
        EXPECT_LT(reports[i], 12 * Second);
    ASSERT_TRUE(WaitFor([&] { return W->BtnPlayAudio->text() == u"播放"_s; }, 2000));
    EXPECT_EQ(W->FFPlayer1->State(), TPlayState::Pause);
    // An unchanged position after 300 ms shows that the player really stands still, not only that
    // its state says so.
    const int64_t heldAt = W->FFPlayer1->CurrentPTS();
    QTest::qWait(300);
    EXPECT_EQ(W->FFPlayer1->CurrentPTS(), heldAt);

    // Pressed again while running, the button ends the test and playback stays paused.
    W->BtnTestRingClick();
    EXPECT_TRUE(W->ListeningTestRunning());
    W->BtnTestRingClick();
    EXPECT_FALSE(W->ListeningTestRunning());
    EXPECT_TRUE(SetEnabled(true));
    QTest::qWait(200);
    EXPECT_EQ(W->FFPlayer1->State(), TPlayState::Pause);
}

// A segment that ends with the file: the end of playback ends the test.
TEST_F(RingMakeTest, ListeningTestEndsAtTheEndOfTheFile) {
    Load(Short, 3500000);
    W->SetStartTime(2500000);
    // Runs the end field's rule directly. The assertion below then makes sure the segment ends
    // exactly with the file, about one second after its start.
    W->SpinEditEndChange();
    ASSERT_EQ(W->EndTime(), W->Duration());
    W->BtnTestRingClick();
    ASSERT_TRUE(W->ListeningTestRunning());
    ASSERT_TRUE(WaitFor([&] { return !W->ListeningTestRunning(); }, 8000));
    EXPECT_TRUE(SetEnabled(true));
    EXPECT_EQ(W->BtnPlayAudio->text(), u"播放"_s);
}

// After playback ran to the end (the player rewinds), the captured end is the file's end and
// the start stays; once the position is moved again, the position counts.
TEST_F(RingMakeTest, CaptureEndAfterTheEndOfPlaybackTakesTheFilesEnd) {
    Load(Long, 200 * Second);
    W->SetStartTime(30 * Second);
    W->SetEndTime(1 * Minute);
    // Reports the end of the file by hand, which saves playing 200 seconds.
    W->FFPlayer1State(TPlayState::End);
    // The rewound position is 0. A capture that simply took it would set the end to 0 and drag the
    // start along.
    ASSERT_TRUE(WaitFor([&] { return W->FFPlayer1->CurrentPTS() == 0; }, 3000));
    W->BtnSetEndTimeClick();
    EXPECT_EQ(W->EndTime(), 200 * Second);
    EXPECT_EQ(W->StartTime(), 30 * Second);

    W->FFPlayer1->Pause();
    // Moving the bar seeks, and from then on the capture must use the position, here around the
    // middle, instead of the file's end.
    W->TrackBar1->setValue(W->TrackBar1->maximum() / 2);
    ASSERT_TRUE(WaitFor([&] { return W->FFPlayer1->CurrentPTS() > 0; }, 3000));
    W->BtnSetEndTimeClick();
    EXPECT_LT(W->EndTime(), 200 * Second);
}

// The end of the file alone ends it, whatever the position reports said.
TEST_F(RingMakeTest, EndOfFileStateEndsTheListeningTest) {
    Load(Long, 200 * Second);
    W->SetStartTime(150 * Second);
    // Fifty seconds of the segment are still to play, so only the state sent below can end the
    // test this soon.
    W->BtnTestRingClick();
    ASSERT_TRUE(W->ListeningTestRunning());
    W->FFPlayer1State(TPlayState::End);
    EXPECT_FALSE(W->ListeningTestRunning());
    EXPECT_EQ(W->BtnTestRing->text(), u"铃声试听"_s);
    EXPECT_TRUE(SetEnabled(true));
    EXPECT_EQ(W->BtnPlayAudio->text(), u"播放"_s);
}

// A file of no length and a segment of no length: an empty bar and "0%".
TEST_F(RingMakeTest, ZeroDurationAndZeroSegment) {
    EXPECT_EQ(W->RingDuration(), 0);
    TProgressInfo progress;
    progress.CurrentDuration = 500000;
    progress.CurrentSize = 2048;
    // Progress is a share of the segment's length, which is 0 here, so the handler must not divide
    // by it.
    W->FFEncoder1Progress(progress);
    EXPECT_EQ(W->LabelProgress2->text(), "0%");

    Load(Long, 200 * Second);
    W->FFPlayer1->Pause();
    // Reports an opened file of length 0, so the bar's scaling has nothing to divide by either.
    W->FFPlayer1FileOpen(0);
    EXPECT_FALSE(W->TrackBar1->ShowSelRange());
    W->FFPlayer1Position(1500000);
    EXPECT_EQ(W->TrackBar1->value(), 0);
    W->SpinEditStartSec->SetValue(5);
    Settle();
    W->SpinEditEndSec->SetValue(9);
    Settle();
    EXPECT_EQ(W->TrackBar1->SelStart(), 0);
    EXPECT_EQ(W->TrackBar1->SelEnd(), 0);
    // The end is limited to the file's length, so the 9 seconds entered become 0.
    EXPECT_EQ(W->EndTime(), 0);
}

// The cut replaces a file of the chosen name (the save dialog asked) once it is complete.
TEST_F(RingMakeTest, CutWritesThe320kStereoMp3OfTheSegment) {
    Load(Song, 100 * Second);
    // From 1:05.5 to 1:35.5, so the fields need minutes, seconds and milliseconds, and the length
    // is exactly 30 seconds.
    W->SetStartTime(65500000);
    W->SetEndTime(95500000);
    const QString out = Dir->filePath(u"a.b_铃声.mp3"_s);
    // An older file of the same name, which the finished cut has to replace.
    QFile old(out);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an older ringtone");
    old.close();
    Cut(out);
    EXPECT_TRUE(PartFiles(Dir->path()).isEmpty())
        << PartFiles(Dir->path()).join(u' ').toStdString();
    EXPECT_TRUE(W->PartFileName().isEmpty());
    ASSERT_EQ(SaveCalls.size(), 1);
    EXPECT_EQ(SaveCalls[0][0], Dir->path());
    // Only the last suffix is dropped for the proposed name: "a.b.wav" gives "a.b" and keeps its
    // inner dot.
    EXPECT_EQ(SaveCalls[0][1], u"a.b_铃声.mp3"_s);
    EXPECT_TRUE(Boxes.isEmpty()) << Boxes.value(0).Text.toStdString();
    EXPECT_EQ(W->RingDuration(), 30 * Second);
    EXPECT_EQ(W->OutFileName(), out);
    EXPECT_EQ(W->LabelProgress2->text(), "100%");
    EXPECT_TRUE(W->Labelfilesize2->text().endsWith(" KB"));
    EXPECT_FALSE(W->BtnStopRing->isEnabled());
    EXPECT_TRUE(W->BtnViewRingFile->isEnabled());

    const TProbe probe = Probe(out);
    ASSERT_TRUE(probe.Opened);
    const QJsonObject a = probe.Stream("audio");
    EXPECT_EQ(a.value("codec_name").toString(), "mp3");
    EXPECT_EQ(a.value("sample_rate").toString(), "44100");
    EXPECT_EQ(a.value("channels").toInt(), 2);
    // The bit rate may be off by one percent.
    EXPECT_NEAR(a.value("bit_rate").toString().toDouble(), 320000, 3200);
    const QVector<int16_t> samples = DecodeMono(out, 44100);
    EXPECT_NEAR(samples.size(), 30 * 44100, Mp3FrameSamples);
    // The tone is measured from second 1 to second 29, away from both ends of the cut. 1000 Hz
    // shows that the sound kept its pitch and speed.
    EXPECT_NEAR(ToneFrequency(samples, 44100, 1, 29), 1000, 5);

    // A report beyond the segment still reads at most 100.
    TProgressInfo progress;
    progress.CurrentDuration = 31 * Second;
    // 31 of 30 seconds would be 103 percent without the limit.
    W->FFEncoder1Progress(progress);
    EXPECT_EQ(W->LabelProgress2->text(), "100%");

    W->BtnViewRingFileClick();
    ASSERT_EQ(FileManager.Calls.size(), 1);
    EXPECT_EQ(FileManager.Calls[0][0], out);
    EXPECT_EQ(FileManager.Calls[0][1], Dir->path());
}

// Writing the ringtone over the audio file (also through a link) is refused.
TEST_F(RingMakeTest, CutRefusesTheAudioFileAsItsOutput) {
    const QString copy = Dir->filePath("own.wav");
    // QFile::copy and QFile::link do not overwrite, so leftovers have to go first.
    QFile::remove(copy);
    ASSERT_TRUE(QFile::copy(Short, copy));
    const QString link = Dir->filePath("own-link.mp3");
    QFile::remove(link);
    ASSERT_TRUE(QFile::link(copy, link));
    const QByteArray before = FileHash(copy);
    Load(copy, 3500000);
    // The second name differs from the audio file's but leads to the same file, so comparing the
    // names alone would not be enough.
    for (const QString& target : {copy, link}) {
        Boxes.clear();
        RingChoice = target;
        W->BtnMakeRingClick();
        ASSERT_EQ(Boxes.size(), 1) << target.toStdString();
        EXPECT_EQ(Boxes[0].Title, "Marowen");
        EXPECT_EQ(Boxes[0].Icon, QMessageBox::Warning);
        EXPECT_EQ(Boxes[0].Text, u"铃声文件不能是音频文件本身，请换一个文件名。"_s);
        EXPECT_TRUE(W->BtnMakeRing->isEnabled());
        EXPECT_FALSE(W->BtnStopRing->isEnabled());
    }
    // Gives a cut that had started in spite of the message time to touch the file before it is
    // compared.
    QTest::qWait(500);
    EXPECT_EQ(FileHash(copy), before);
    EXPECT_TRUE(W->OutFileName().isEmpty());
}

// A segment of no length is refused before the save dialog asks to replace a file with it.
TEST_F(RingMakeTest, AnEmptySegmentIsRefusedBeforeAsking) {
    const QString ring = Dir->filePath("kept.mp3");
    QFile::remove(ring);
    ASSERT_TRUE(RunFfmpeg({"-f", "lavfi", "-i", "sine=f=440:r=44100:d=1", ring}));
    const QByteArray before = FileHash(ring);
    Load(Short, 3500000);
    struct TCase {
        int64_t Start, End;
    };
    // Empty segments in the middle, at the start and at the very end of the file.
    for (const TCase& c : {TCase{Second, Second}, TCase{0, 0}, TCase{3500000, 3500000}}) {
        SCOPED_TRACE(c.Start);
        Boxes.clear();
        W->SetStartTime(c.Start);
        W->SetEndTime(c.End);
        RingChoice = ring;
        W->BtnMakeRingClick();
        ASSERT_EQ(Boxes.size(), 1);
        EXPECT_EQ(Boxes[0].Icon, QMessageBox::Warning);
        EXPECT_EQ(Boxes[0].Text, u"铃声时间为零，请把结束时间设在开始时间之后。"_s);
        // The list is never cleared in the loop, so it also shows that no earlier round reached
        // the save dialog.
        EXPECT_TRUE(SaveCalls.isEmpty());
        EXPECT_TRUE(W->BtnMakeRing->isEnabled());
        EXPECT_FALSE(W->BtnStopRing->isEnabled());
    }
    QTest::qWait(300);
    EXPECT_EQ(FileHash(ring), before);
}

TEST_F(RingMakeTest, CutOfAMissingAudioFileIsRefused) {
    const QString gone = Dir->filePath("gone.wav");
    QFile::remove(gone);
    ASSERT_TRUE(QFile::copy(Short, gone));
    Load(gone, 3500000);
    // Removed after loading, so the window still has its name and duration; the cut has to look at
    // the disk again.
    ASSERT_TRUE(QFile::remove(gone));
    RingChoice = Dir->filePath("gone.mp3");
    W->BtnMakeRingClick();
    ASSERT_EQ(Boxes.size(), 1);
    EXPECT_EQ(Boxes[0].Text, u"音频文件不存在。"_s);
    // The check comes before the save dialog, so no name is asked for in vain.
    EXPECT_TRUE(SaveCalls.isEmpty());
}

// Stopping a cut, and closing the window in the middle of one, remove what was written and
// leave a ringtone of that name as it was.
TEST_F(RingMakeTest, StopAndCloseDuringACutKeepTheOldFile) {
    // The long file keeps the cut busy, so it is still running when it is stopped or the window
    // closes.
    Load(Long, 200 * Second);
    const QString stopped = Dir->filePath("stopped.mp3");
    QFile::remove(stopped);
    ASSERT_TRUE(RunFfmpeg({"-f", "lavfi", "-i", "sine=f=440:r=44100:d=1", stopped}));
    const QByteArray before = FileHash(stopped);
    RingChoice = stopped;
    W->BtnMakeRingClick();
    ASSERT_TRUE(W->BtnStopRing->isEnabled());
    ASSERT_FALSE(W->PartFileName().isEmpty());
    // The part file is written in the ringtone's own folder, which is why the searches for
    // leftovers look there.
    EXPECT_EQ(QFileInfo(W->PartFileName()).absolutePath(), Dir->path());
    QTest::qWait(300);
    W->BtnStopRingClick();
    // Stop goes off at once, while Make returns only when the encoder has really ended.
    EXPECT_FALSE(W->BtnStopRing->isEnabled());
    ASSERT_TRUE(WaitFor([&] { return W->BtnMakeRing->isEnabled(); }, 10000));
    EXPECT_EQ(FileHash(stopped), before);
    // Stopping is the user's wish and no failure, so no message appears.
    EXPECT_TRUE(Boxes.isEmpty()) << Boxes.value(0).Text.toStdString();
    EXPECT_TRUE(PartFiles(Dir->path()).isEmpty())
        << PartFiles(Dir->path()).join(u' ').toStdString();

    const QString closed = Dir->filePath("closed.mp3");
    QFile::remove(closed);
    RingChoice = closed;
    W->BtnMakeRingClick();
    ASSERT_TRUE(W->BtnStopRing->isEnabled());
    QTest::qWait(100);
    W->done(QDialog::Rejected);
    // Closing takes down encoder and player right away, not only when the window object is
    // destroyed.
    EXPECT_EQ(W->FFEncoder1, nullptr);
    EXPECT_EQ(W->FFPlayer1, nullptr);
    W.reset();
    // No file of this name existed before, so after the broken-off cut there must be none either.
    EXPECT_FALSE(QFileInfo::exists(closed));
    EXPECT_TRUE(PartFiles(Dir->path()).isEmpty())
        << PartFiles(Dir->path()).join(u' ').toStdString();
}
