/*
 * Checks the log of a recording's frames at two levels: the functions that turn mark bytes into
 * lines and into a .txt file beside the video, and the main window's reaction when a session's
 * Ended signal carries such marks. The function tests need no window. The fixture builds a real
 * TFmMain on a TRecordingSession, with a fake file system, a message sink and a timer that plays
 * the user. The fakes and the sink are installed before the window is built and cleared after it
 * is destroyed.
 */
#include "app/fm_main.h"
#include "control/completion_window.h"
#include "control/recording_session.h"
#include "engine/frame_log.h"
#include "fake_file_system.h"
#include "qt_print.h"
#include "widgets/message_box.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Appends byte by byte so that zero marks are kept; a C string would end at the first zero.
QByteArray Marks(std::initializer_list<int> marks) {
    QByteArray bytes;
    for (const int m : marks)
        bytes.append(char(m));
    return bytes;
}

// An unreadable file gives a text of its own, so a comparison tells it from an empty log.
QByteArray ReadAll(const QString& fileName) {
    QFile f(fileName);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A mark's index is its frame number: 2 gives 抓屏 and 1 gives 跳过. In the first case the 0 at index
// 5 ends the log, so the 2 at index 6 is not listed.
TEST(FrameLog, LinesFromFrameTwoUntilTheFirstUnmarkedFrame) {
    struct TCase {
        const char* Name;
        QByteArray Marks;
        QStringList Lines;
    };
    const QList<TCase> cases = {
        {"stops at the first frame without a mark",
         Marks({0, 0, 2, 1, 2, 0, 2}),
         {u"2=抓屏"_s, u"3=跳过"_s, u"4=抓屏"_s}},
        {"frames 0 and 1 are not logged", Marks({2, 1, 1}), {u"2=跳过"_s}},
        {"runs to the end of the log", Marks({0, 0, 1, 2}), {u"2=跳过"_s, u"3=抓屏"_s}},
        {"an unknown mark ends the log", Marks({0, 0, 2, 3, 2}), {u"2=抓屏"_s}},
        {"nothing from frame 2", Marks({2, 2, 0, 2}), {}},
        {"an empty log", QByteArray(), {}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(FrameLogLines(c.Marks), c.Lines) << c.Name;
}

TEST(FrameLog, FileNameReplacesTheExtension) {
    EXPECT_EQ(FrameLogFileName(u"/v/Marowen/20160315-14302507.mp4"_s),
              u"/v/Marowen/20160315-14302507.txt"_s);
    // Only the last suffix goes: a.b.wmv keeps a.b.
    EXPECT_EQ(FrameLogFileName(u"/v/a.b.wmv"_s), u"/v/a.b.txt"_s);
    // A dot in the directory is no extension, so .txt is appended to the bare name.
    EXPECT_EQ(FrameLogFileName(u"/v.d/name"_s), u"/v.d/name.txt"_s);
}

TEST(FrameLog, FileHasCrLfLinesInUtf8AndReplacesAnOlderOne) {
    QTemporaryDir dir;
    const QString video = dir.filePath(u"20160315-14302507.mp4"_s);
    const QString log = dir.filePath(u"20160315-14302507.txt"_s);
    {
        // The old file is far longer than the new log, so leftover bytes would show in the
        // comparison. The block closes it, and so flushes it, before the log is saved.
        QFile old(log);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(4096, 'x'));
    }
    QString error;
    ASSERT_TRUE(SaveFrameLog(Marks({0, 0, 2, 1, 2, 0}), video, &error)) << error.toStdString();
    EXPECT_EQ(ReadAll(log), u"2=抓屏\r\n3=跳过\r\n4=抓屏\r\n"_s.toUtf8());
}

TEST(FrameLog, WriteFailureNamesTheFile) {
    QTemporaryDir dir;
    // The directory is never created, so the log cannot be opened for writing.
    const QString video = dir.filePath(u"missing/clip.mp4"_s);
    QString error;
    EXPECT_FALSE(SaveFrameLog(Marks({0, 0, 2}), video, &error));
    // The error names the derived .txt path, not the video passed in.
    EXPECT_TRUE(error.contains(dir.filePath(u"missing/clip.txt"_s))) << error.toStdString();
}

// The end-of-recording message: the log is written before the completion window, and a log
// that cannot be written is reported instead of the completion window.
// The main window's handling of a completed recording's end: the frame log, then the
// completion window, which the test closes when it appears.
class CompletedEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FDir.isValid());
        FFs = std::make_unique<TFakeFileSystem>(FDir.path());
        InstallPlatformFakesForTesting({.FileSystem = FFs.get()});
        // Takes the place of a message box, which would wait for a click; the title and text are
        // joined with a bar so that tests can check both.
        SetMessageSinkForTesting([this](const TMessageBoxCall& call) {
            FMessages.append(call.Title + u'|' + call.Text);
            return QMessageBox::Ok;
        });
        FMain = std::make_unique<TFmMain>(FSession);
        // Polling from a timer lets the window be closed even while the code that opened it is
        // still waiting for it. The label is read before the click, since closing may end the
        // window's life.
        QObject::connect(&FWatch, &QTimer::timeout, [this] {
            if (auto* completed =
                    qobject_cast<TCompletionWindow*>(QApplication::activeModalWidget())) {
                FCompletedFiles.append(completed->LabelFileName->text());
                completed->BtnCancel->click();
            }
        });
        FWatch.start(20);
    }
    void TearDown() override {
        FWatch.stop();
        // The window goes first, while the session and the fake file system it was built on still
        // exist.
        FMain.reset();
        SetMessageSinkForTesting({});
        InstallPlatformFakesForTesting({});
    }
    // A recording of `file` ends well, through the session's signal as a real one does.
    void Completed(const QString& file, std::optional<QByteArray> frameLog) {
        TRecordingEnd end;
        end.FileName = file;
        end.FrameLog = std::move(frameLog);
        Q_EMIT FSession.Ended(end);
        QCoreApplication::processEvents(); // the completion comes from the main window's event
    }

    // Members are destroyed in reverse order, so FMain must stay declared after FFs and FSession.
    QTemporaryDir FDir;
    std::unique_ptr<TFakeFileSystem> FFs;
    TRecordingSession FSession;
    std::unique_ptr<TFmMain> FMain;
    QTimer FWatch;
    QStringList FMessages;
    QStringList FCompletedFiles;
};

TEST_F(CompletedEndTest, WritesTheLogThenShowsTheCompletionWindow) {
    Completed(FDir.filePath(u"clip.flv"_s), Marks({0, 0, 2, 2}));
    EXPECT_EQ(ReadAll(FDir.filePath(u"clip.txt"_s)), u"2=抓屏\r\n3=抓屏\r\n"_s.toUtf8());
    // The window shows the bare file name, without the directory.
    EXPECT_EQ(FCompletedFiles, QStringList{u"clip.flv"_s});
    EXPECT_TRUE(FMessages.isEmpty());
}

TEST_F(CompletedEndTest, WithoutALogOnlyTheCompletionWindow) {
    Completed(FDir.filePath(u"clip.flv"_s), std::nullopt);
    EXPECT_FALSE(QFile::exists(FDir.filePath(u"clip.txt"_s)));
    EXPECT_EQ(FCompletedFiles, QStringList{u"clip.flv"_s});
}

TEST_F(CompletedEndTest, AFailedLogIsReportedAndSkipsTheCompletionWindow) {
    Completed(FDir.filePath(u"gone/clip.flv"_s), Marks({0, 0, 1}));
    EXPECT_TRUE(FCompletedFiles.isEmpty());
    // Must be an ASSERT: the next checks index the first message.
    ASSERT_EQ(FMessages.size(), 1);
    EXPECT_TRUE(FMessages[0].startsWith(u"Marowen|"_s));
    EXPECT_TRUE(FMessages[0].contains(u"gone/clip.txt"_s));
}

} // namespace
