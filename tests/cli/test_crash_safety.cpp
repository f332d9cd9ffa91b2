/*
 * Each case records in a child process, kills it at the chosen moment and counts the frames left
 * on the disk, then calls RecoverInterruptedRecordings in the test process and checks the file
 * again. The scratch folder holds the settings, the output and the state folder, whose notes lead
 * the recovery to the interrupted file. The frames have to be counted before the recovery, which
 * may rewrite that file.
 */
#include "engine/recording_notes.h"
#include "media/output_rewriter.h"
#include "platform/test_windows.h"
#include "support/test_tools.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <csignal>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

// marowen-record killed outright (SIGKILL) at several moments: what is on the disk plays and
// holds the picture up to at most two seconds before the kill, and the next start finishes it
// as a stop would have.

namespace {

// Early and Mid take the same path and differ only in their AfterMs; Finishing first asks for a
// normal stop and kills during the work that follows it.
enum class TMoment { Early, Mid, Finishing };

constexpr int Rate = 10;
const QRect Changing(100, 100, 320, 240);
const QRect Still(1500, 800, 320, 240); // bare root window

struct TKillCase {
    const char* Name;
    const char* Format;
    const char* Extension;
    bool Changing; // the noise window, with sound; else the bare root window, without
    TMoment Moment;
    // Counted from the appearance of the output file, so a slow program start does not shorten the
    // recording.
    int AfterMs;
    const char* Codec = "classic";
};

struct TKill {
    // Tells that the signal was accepted, which also happens for a child that has ended but is not
    // yet reaped. DuringFinish is what proves the moment.
    bool Killed = false;
    double RecordedS = 0;      // from the file's creation to the kill (or to the stop)
    bool DuringFinish = false; // the finish's temporary file was left by the kill
};

class CrashSafety : public ::testing::TestWithParam<TKillCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(FDir.isValid());
        FState = FDir.filePath("state");
        // The child gets FState as XDG_STATE_HOME and writes its notes below it, apart from those
        // of the user running the tests.
        FNotes = FState + "/marowen/recordings";
        QDir().mkpath(FDir.filePath("config"));
    }

    TKill RecordAndKill(const QStringList& AArgs, const QString& AFile, TMoment AMoment,
                        int AAfterMs) {
        TKill result;
        // The watch has to exist before the child starts, or the creation of a file could be
        // missed. IN_NONBLOCK keeps the read below from hanging.
        const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        ::inotify_add_watch(watch, FDir.path().toUtf8().constData(), IN_CREATE | IN_MOVED_TO);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", FDir.filePath("config"));
        env.insert("XDG_STATE_HOME", FState);
        p.setProcessEnvironment(env);
        p.setStandardOutputFile(QProcess::nullDevice());
        p.setStandardErrorFile(QProcess::nullDevice());
        p.start(MAROWEN_RECORD_EXE, AArgs);
        if (!p.waitForStarted()) {
            ::close(watch);
            return result;
        }
        const pid_t pid = pid_t(p.processId());
        QElapsedTimer clock;
        const bool created = WaitUntil([&] { return QFile::exists(AFile); }, 20000);
        // Recording time starts here. It may lag behind the real creation by one polling step,
        // which the spare frames in the upper bound cover.
        clock.start();
        if (created) {
            WaitUntil([&] { return clock.elapsed() >= AAfterMs; }, AAfterMs + 1000);
            // Taken just before the signal: for Finishing this is the moment of the stop, as the
            // finish adds no pictures.
            result.RecordedS = clock.elapsed() / 1000.0;
            if (AMoment != TMoment::Finishing) {
                result.Killed = ::kill(pid, SIGKILL) == 0;
            } else {
                // Stopped as Ctrl+C does; killed as soon as the finish creates its file.
                const QByteArray part = QFileInfo(RewriteTempName(AFile)).fileName().toUtf8();
                ::kill(pid, SIGINT);
                QElapsedTimer waited;
                waited.start();
                while (!result.Killed && waited.elapsed() < 20000) {
                    pollfd fd{watch, POLLIN, 0};
                    if (::poll(&fd, 1, 100) <= 0)
                        continue;
                    // One read can bring several events packed together, each a header followed by
                    // e->len bytes of padded name, so the loop steps by both. The buffer is
                    // aligned because the events are read in place. A failed read gives -1 and
                    // skips the loop.
                    alignas(inotify_event) char buffer[4096];
                    const ssize_t n = ::read(watch, buffer, sizeof buffer);
                    for (ssize_t at = 0; at < n;) {
                        const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                        if (e->len && part == e->name)
                            result.Killed = ::kill(pid, SIGKILL) == 0;
                        at += ssize_t(sizeof(inotify_event) + e->len);
                    }
                }
            }
        }
        ::close(watch);
        // Reached when the file never appeared or the finish was not caught in time; the child
        // must not outlive the test.
        if (!result.Killed)
            p.kill();
        p.waitForFinished(20000);
        // Asked only after the child has gone, when the answer can no longer change.
        result.DuringFinish = QFile::exists(RewriteTempName(AFile));
        return result;
    }

    QTemporaryDir FDir = MakeScratchDir();
    QString FState;
    QString FNotes;
};

// The form --area takes: x, y, width, height, as in "100,100,320,240" for Changing.
QString AreaText(const QRect& r) {
    return QString("%1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace

TEST_P(CrashSafety, AKilledRecordingKeepsItsPictureAndIsFinishedAtTheNextStart) {
    const TKillCase& c = GetParam();
    TNoiseWindow noise(Changing);
    noise.show();
    ASSERT_TRUE(WaitUntil([&] { return noise.isVisible(); }));
    const QString file = FDir.filePath(QString("kill.%1").arg(c.Extension));
    const QStringList args = {"--area",   AreaText(c.Changing ? Changing : Still),
                              "--format", c.Format,
                              "--rate",   QString::number(Rate),
                              "--audio",  c.Changing ? "WindowsDefaultDevices" : "None",
                              "--codec",  c.Codec,
                              "--output", file};
    TKill kill;
    // The finish of a short file is quick: the kill may come after it; try again then.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // A file left from the last attempt would pass for the new one at once and start the clock
        // before the recording.
        QFile::remove(file);
        kill = RecordAndKill(args, file, c.Moment, c.AfterMs);
        if (c.Moment != TMoment::Finishing || kill.DuringFinish)
            break;
        // Clears the note of an attempt that missed the finish; exactly one note is expected
        // later.
        RecoverInterruptedRecordings(FNotes);
    }
    ASSERT_TRUE(kill.Killed);
    if (c.Moment == TMoment::Finishing) {
        ASSERT_TRUE(kill.DuringFinish) << "the kill came after the finish every time";
    }
    // With 3.5 s recorded, at least int(1.5 * 10) = 15 frames and at most 35 + 3 = 38 are
    // accepted. A kill at about 2 s gives a lower bound of 0, so such a case mainly tests that
    // recovery works.
    const int least = std::max(0, int((kill.RecordedS - 2.0) * Rate));
    const int most = int(kill.RecordedS * Rate) + 3;
    // As the kill left it: it plays (a finish cut short leaves the fragmented file).
    const int framesAtKill = CountVideoFrames(file);
    EXPECT_GE(framesAtKill, least);
    EXPECT_LE(framesAtKill, most);
    // The note of the killed recording is still there, since only a proper end or a recovery
    // removes it.
    ASSERT_EQ(QDir(FNotes).entryList(QDir::Files).size(), 1);

    const std::vector<TRecoveredRecording> recovered = RecoverInterruptedRecordings(FNotes);
    ASSERT_EQ(recovered.size(), 1u);
    EXPECT_EQ(recovered[0].FileName, file);
    EXPECT_TRUE(recovered[0].Recovered) << recovered[0].Reason.toStdString();
    EXPECT_FALSE(QFile::exists(RewriteTempName(file)));
    const int frames = CountVideoFrames(file);
    // Recovery may drop one frame, the last, but never go below the two-second promise.
    EXPECT_GE(frames, std::max(least, framesAtKill - 1));
    EXPECT_LE(frames, most);
    if (QString(c.Extension) == "mp4" || QString(c.Extension) == "mov") {
        EXPECT_TRUE(IsStandardMp4(TopLevelBoxes(file)))
            << TopLevelBoxes(file).join(' ').toStdString();
    } else { // the header says how long it is
        // 33 frames at 10 per second should give about 3.3 s; 0.6 s allows for six frames.
        EXPECT_NEAR(Probe(file).Duration(), double(frames) / Rate, 0.6);
    }
    if (QString(c.Codec) == "h264") {
        EXPECT_EQ(Probe(file).Stream("video").value("codec_name").toString(), "h264");
    }
    // A second recovery finds nothing to do, because the first one used up the note.
    EXPECT_TRUE(RecoverInterruptedRecordings(FNotes).empty());
    EXPECT_TRUE(QDir(FNotes).entryList(QDir::Files).isEmpty());
}

// Each case records on a display and a sound server of its own, so they run side by side.
INSTANTIATE_TEST_SUITE_P(
    Kills, CrashSafety,
    ::testing::Values(TKillCase{"WmvEarly", "WMV", "wmv", true, TMoment::Early, 2000},
                      TKillCase{"WmvMid", "WMV", "wmv", true, TMoment::Mid, 3300},
                      TKillCase{"WmvMidStill", "WMV", "wmv", false, TMoment::Mid, 3300},
                      TKillCase{"Mp4Early", "MP4", "mp4", true, TMoment::Early, 2000},
                      TKillCase{"Mp4Mid", "MP4", "mp4", true, TMoment::Mid, 3300},
                      TKillCase{"Mp4MidStill", "MP4", "mp4", false, TMoment::Mid, 3300},
                      TKillCase{"Mp4Finishing", "MP4", "mp4", true, TMoment::Finishing, 3000},
                      TKillCase{"MovEarly", "MOV", "mov", true, TMoment::Early, 2000},
                      TKillCase{"MovMid", "MOV", "mov", true, TMoment::Mid, 3300},
                      TKillCase{"MovMidStill", "MOV", "mov", false, TMoment::Mid, 3300},
                      TKillCase{"MovFinishing", "MOV", "mov", true, TMoment::Finishing, 3000},
                      TKillCase{"FlvEarly", "FLV", "flv", true, TMoment::Early, 2000},
                      TKillCase{"FlvMid", "FLV", "flv", true, TMoment::Mid, 3300},
                      TKillCase{"FlvMidStill", "FLV", "flv", false, TMoment::Mid, 3300},
                      TKillCase{"H264Mid", "MP4", "mp4", true, TMoment::Mid, 3300, "h264"},
                      TKillCase{"H264Finishing", "MP4", "mp4", true, TMoment::Finishing, 3000,
                                "h264"}),
    [](const ::testing::TestParamInfo<TKillCase>& AInfo) { return std::string(AInfo.param.Name); });
