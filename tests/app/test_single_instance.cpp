/*
 * Starts the built program as real child processes on the current X display and checks how copies
 * that share a home and runtime folder treat each other. The fixture builds the private
 * environments, starts the copies and owns them until teardown, while the free functions ask
 * xwininfo, xdotool and xprop what is on the screen. A test starts a copy, waits for its main
 * window, and then judges it by its state, exit code, printed messages and place in the window
 * stack.
 */
#include "engine/recording_notes.h"
#include "support/test_tools.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Compared with the whole standard output, so the tab after the title and the final newline count
// too.
const QString kNotice = u"提示\tMarowen同时只能运行一个程序，该软件已经有一个程序在运行。\n"_s;

// Waits at most 10 s and reports no failure: a tool that can't start yields an empty string, which
// callers read as no windows.
QString ToolOutput(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Top-level windows of the display, topmost first.
QList<quint64> StackingOrder() {
    QList<quint64> ids;
    // Matches only indented lines that begin with a hexadecimal id, such as `     0x1a00007
    // "title"`. The heading that names the root window has words before its id and is passed over.
    static const QRegularExpression line(u"^\\s+(0x[0-9a-f]+) "_s);
    for (const QString& l : ToolOutput(u"xwininfo"_s, {u"-root"_s, u"-children"_s}).split(u'\n')) {
        const auto m = line.match(l);
        if (m.hasMatch())
            ids.append(m.captured(1).toULongLong(nullptr, 16));
    }
    return ids;
}

// The mapped main window of process `pid`, or 0.
quint64 MainWindowOf(qint64 pid) {
    // With --all a window must meet both the pid and the class condition; xdotool otherwise
    // accepts either one.
    const QString out =
        ToolOutput(u"xdotool"_s, {u"search"_s, u"--all"_s, u"--onlyvisible"_s, u"--pid"_s,
                                  QString::number(pid), u"--class"_s, u"^Marowen$"_s});
    // value(0) of an empty list is an empty string, which converts to 0.
    return out.split(u'\n', Qt::SkipEmptyParts).value(0).toULongLong();
}

// Each test gets its own home and runtime folder, so that it meets only its own copies.
class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FHome.isValid());
        ASSERT_TRUE(FOtherHome.isValid());
        FEnv = PrivateEnvironment(FHome);
        FOtherEnv = PrivateEnvironment(FOtherHome);
    }
    static QProcessEnvironment PrivateEnvironment(const QTemporaryDir& home) {
        const QString run = home.filePath(u"run"_s);
        QDir().mkpath(run);
        // The XDG base directory specification wants the runtime folder accessible to its owner
        // alone (0700).
        QFile::setPermissions(run, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"HOME"_s, home.path());
        env.insert(u"XDG_CONFIG_HOME"_s, home.filePath(u".config"_s));
        env.insert(u"XDG_RUNTIME_DIR"_s, run);
        env.insert(u"MAROWEN_PRINT_MESSAGES"_s, u"1"_s);
        // An inherited platform such as offscreen would keep the windows off the display that the
        // tools inspect.
        env.remove(u"QT_QPA_PLATFORM"_s);
        // Without it the state folder falls back to .local/state under the private HOME, where the
        // recording test puts its notes.
        env.remove(u"XDG_STATE_HOME"_s);
        return env;
    }
    void TearDown() override {
        for (auto& p : FProcesses) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
        }
    }
    QProcess* Start() { return Start(FEnv); }
    QProcess* Start(const QProcessEnvironment& env) {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(env);
        p->start(QStringLiteral(MAROWEN_BINARY), {});
        p->waitForStarted(10000);
        FProcesses.push_back(std::move(p));
        return FProcesses.back().get();
    }
    // Returns 0 after 30 s, or sooner if the process ends or never started.
    quint64 WaitForMainWindow(QProcess* p) {
        QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired() && p->state() == QProcess::Running) {
            if (const quint64 w = MainWindowOf(p->processId()))
                return w;
            // Processes events, through which QProcess learns that its child has ended; a plain
            // sleep would leave state() at Running.
            QTest::qWait(100);
        }
        return 0;
    }

    QTemporaryDir FHome;
    QProcessEnvironment FEnv;
    // Another user session's copy, used to cover the first window.
    QTemporaryDir FOtherHome;
    QProcessEnvironment FOtherEnv;
    // Holding pointers keeps those returned by Start() valid while the vector grows. Declared
    // last, the processes are destroyed before the temporary folders they use.
    std::vector<std::unique_ptr<QProcess>> FProcesses;
};

TEST_F(SingleInstanceTest, SecondCopyShowsTheNoticeRaisesTheFirstAndEnds) {
    QProcess* first = Start();
    const quint64 window = WaitForMainWindow(first);
    ASSERT_NE(window, 0u) << first->readAllStandardError().toStdString();
    EXPECT_TRUE(ToolOutput(u"xprop"_s, {u"-id"_s, QString::number(window), u"WM_CLASS"_s})
                    .contains(u"\"marowen\", \"Marowen\""_s));

    // A window of another session's copy opens over the running one.
    const quint64 cover = WaitForMainWindow(Start(FOtherEnv));
    ASSERT_NE(cover, 0u);
    QTest::qWait(200);
    const QList<quint64> before = StackingOrder();
    // A lower index is higher on the screen, so the cover must come before the first window here,
    // and after it once the second copy has run.
    ASSERT_LT(before.indexOf(cover), before.indexOf(window));

    QProcess* second = Start();
    ASSERT_TRUE(second->waitForFinished(30000));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(second->readAllStandardOutput()), kNotice);
    EXPECT_TRUE(second->readAllStandardError().isEmpty());

    EXPECT_EQ(first->state(), QProcess::Running);
    QTest::qWait(200);
    const QList<quint64> after = StackingOrder();
    EXPECT_LT(after.indexOf(window), after.indexOf(cover));
    // The notice comes from the second copy; the running one prints nothing.
    EXPECT_TRUE(QString::fromUtf8(first->readAllStandardOutput()).isEmpty());
}

TEST_F(SingleInstanceTest, TwentySimultaneousStartsLeaveExactlyOne) {
    std::vector<QProcess*> copies;
    for (int i = 0; i < 20; ++i)
        copies.push_back(Start());
    for (QProcess* p : copies)
        ASSERT_NE(p->state(), QProcess::NotRunning);

    // All but one end after showing the notice.
    QDeadlineTimer deadline(120000);
    auto running = [&] {
        int n = 0;
        for (QProcess* p : copies)
            n += p->state() != QProcess::NotRunning;
        return n;
    };
    while (running() > 1 && !deadline.hasExpired())
        QTest::qWait(100);
    // The loop also ends at zero or at the deadline, so this check is what guarantees that
    // survivor gets set below.
    ASSERT_EQ(running(), 1);
    QProcess* survivor = nullptr;
    for (QProcess* p : copies) {
        if (p->state() != QProcess::NotRunning) {
            survivor = p;
        } else {
            EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(p->exitCode(), 0);
            EXPECT_EQ(QString::fromUtf8(p->readAllStandardOutput()), kNotice);
        }
    }
    EXPECT_NE(WaitForMainWindow(survivor), 0u);
    // Leaves time for a survivor that would still end late to be caught.
    QTest::qWait(500);
    EXPECT_EQ(survivor->state(), QProcess::Running);
}

TEST_F(SingleInstanceTest, ACopyThatDiedDoesNotBlockTheNextStart) {
    QProcess* first = Start();
    ASSERT_NE(WaitForMainWindow(first), 0u);
    first->kill(); // no chance to remove its lock or socket
    ASSERT_TRUE(first->waitForFinished(10000));

    QProcess* next = Start();
    EXPECT_NE(WaitForMainWindow(next), 0u);
    EXPECT_TRUE(QString::fromUtf8(next->readAllStandardOutput()).isEmpty());
}

// A recording whose recorder died is finished when the program starts, and said so once.
TEST_F(SingleInstanceTest, AnInterruptedRecordingIsFinishedAtTheStartAndReportedOnce) {
    const QString file = FHome.filePath(u"cut short.mp4"_s);
    // 3 s at 10 frames a second gives the 30 frames counted after the repair. The flags write a
    // fragmented file with an empty header first and fragments of 1000000 microseconds, or 1 s.
    ASSERT_TRUE(RunFfmpeg({u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc2=size=160x120:rate=10:d=3"_s,
                           u"-c:v"_s, u"mpeg4"_s, u"-movflags"_s, u"frag_keyframe+empty_moov"_s,
                           u"-frag_duration"_s, u"1000000"_s, file}));
    const QString notes = FHome.filePath(u".local/state/marowen/recordings"_s);
    {
        // The same note as a recorder that died leaves: nobody holds it.
        QString error;
        const auto note = TRecordingNote::Create(notes, file, error);
        ASSERT_TRUE(note) << error.toStdString();
        ASSERT_TRUE(QFile::copy(note->NoteFile(), notes + u"/dead.rec"_s));
    }

    QProcess* first = Start();
    ASSERT_NE(WaitForMainWindow(first), 0u);
    QString out;
    QDeadlineTimer deadline(20000);
    // The message may come after the window and in pieces, and each read drains the pipe, so the
    // text is gathered until the path appears.
    while (!out.contains(file) && !deadline.hasExpired()) {
        QTest::qWait(100);
        out += QString::fromUtf8(first->readAllStandardOutput());
    }
    EXPECT_EQ(out, u"提示\t上次录制时程序意外中止，以下录制文件已恢复：\n"_s + file + u'\n');
    EXPECT_TRUE(IsStandardMp4(TopLevelBoxes(file))) << TopLevelBoxes(file).join(u' ').toStdString();
    EXPECT_EQ(CountVideoFrames(file), 30);
    // The note has to be gone after the repair, since the next start must report nothing.
    EXPECT_TRUE(QDir(notes).entryList(QDir::Files).isEmpty());
    first->kill();
    ASSERT_TRUE(first->waitForFinished(10000));

    QProcess* next = Start();
    ASSERT_NE(WaitForMainWindow(next), 0u);
    // Gives a repeated report a second to arrive before the output is checked for being empty.
    QTest::qWait(1000);
    EXPECT_TRUE(QString::fromUtf8(next->readAllStandardOutput()).isEmpty());
}

} // namespace
