#include "cli/recorder_run.h"
#include "support/test_tools.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSet>
#include <QSettings>
#include <QSize>
#include <gtest/gtest.h>

// marowen-record in a headless Wayland session (sway, PipeWire, xdg-desktop-portal-wlr), as
// support/wayland/with-wayland-session.sh starts it: the screen comes through the screen-cast
// portal, whose prompt is answered by the kit's chooser, which counts its calls.

namespace {

// A run that waits for the portal and its prompt.
constexpr int kPortalRunMs = 60000;

// How many different pictures the file's video holds (by the decoded frames' checksums).
int DistinctPictures(const QString& file) {
    QByteArray out;
    if (!RunTool("ffmpeg", {"-nostdin", "-v", "error", "-i", file, "-an", "-f", "framemd5", "-"},
                 &out))
        return -1;
    QSet<QByteArray> sums;
    for (const QByteArray& line : out.split('\n'))
        if (!line.startsWith('#') && !line.trimmed().isEmpty())
            sums.insert(line.split(',').last().trimmed());
    return int(sums.size());
}

// The mean grey level (0..255) of the file's last picture; -1 when it cannot be decoded.
double LastPictureMean(const QString& file) {
    QByteArray grey;
    if (!RunTool("ffmpeg",
                 {"-nostdin", "-v", "error", "-sseof", "-0.5", "-i", file, "-an", "-f", "rawvideo",
                  "-pix_fmt", "gray", "-"},
                 &grey) ||
        grey.isEmpty())
        return -1;
    double sum = 0;
    for (const char c : grey)
        sum += uint8_t(c);
    return sum / double(grey.size());
}

QSize VideoSize(const QString& file) {
    const QJsonObject video = Probe(file).Stream("video");
    return {video.value("width").toInt(), video.value("height").toInt()};
}

class WaylandRecord : public ::testing::Test {
protected:
    void SetUp() override {
        if (const QString skip = qEnvironmentVariable("MAROWEN_WAYLAND_SKIP"); !skip.isEmpty())
            GTEST_SKIP() << skip.toStdString();
        FSession = qEnvironmentVariable("MAROWEN_WAYLAND_SESSION_DIR");
        if (FSession.isEmpty() || qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            GTEST_SKIP() << "not inside the headless Wayland session: run these tests through "
                            "scripts/test or tests/support/wayland/with-wayland-session.sh";
        ASSERT_TRUE(FDir.isValid());
    }
    void TearDown() override { QFile::remove(FSession + "/chooser-answer"); }

    QString File(const QString& name) const { return FDir.filePath(name); }
    // A settings folder of its own: a fresh one holds no restore token.
    QString Config(const QString& name) const {
        const QString dir = FDir.filePath(name);
        QDir().mkpath(dir);
        return dir;
    }
    // The prompts the portal made so far.
    int Prompts() const {
        QFile log(FSession + "/chooser.log");
        if (!log.open(QIODevice::ReadOnly))
            return 0;
        return int(log.readAll().count('\n'));
    }
    // The size of sway's output in pixels.
    QSize MonitorSize() const {
        QByteArray out;
        if (!RunTool("swaymsg", {"-r", "-t", "get_outputs"}, &out))
            return {};
        const QJsonObject mode =
            QJsonDocument::fromJson(out).array().at(0).toObject().value("current_mode").toObject();
        return {mode.value("width").toInt(), mode.value("height").toInt()};
    }
    QString StoredToken(const QString& config) const {
        return QSettings(config + "/Marowen/7.0.conf", QSettings::IniFormat)
            .value("ScreenCastRestoreToken")
            .toString();
    }

    QTemporaryDir FDir = MakeScratchDir();
    QString FSession;
};

} // namespace

// One prompt for the first recording; the token it leaves lets the next start without one.
TEST_F(WaylandRecord, FullScreenThenAreaWithTheStoredTokenAskingOnce) {
    const QString config = Config("config");
    const QSize monitor = MonitorSize();
    ASSERT_FALSE(monitor.isEmpty());

    const int promptsBefore = Prompts();
    const QString full = File("full.mp4");
    const TRun first = RunRecorder({"--full-screen", "--format", "MP4", "--rate", "10", "--audio",
                                    "None", "--duration", "3", "--output", full},
                                   config, {}, kPortalRunMs);
    ASSERT_TRUE(first.Finished);
    ASSERT_EQ(first.ExitCode, 0) << first.Err.toStdString();
    EXPECT_EQ(first.Out.trimmed(), full);
    EXPECT_EQ(Prompts(), promptsBefore + 1);
    EXPECT_FALSE(StoredToken(config).isEmpty());
    EXPECT_EQ(VideoSize(full), monitor);
    EXPECT_GT(Probe(full).Duration(), 2.5);
    // The session's test pattern and clock move: the pictures must too.
    EXPECT_GE(DistinctPictures(full), 5);

    const QString area = File("area.mp4");
    const TRun second = RunRecorder({"--area", "100,100,640,480", "--format", "MP4", "--rate", "10",
                                     "--audio", "None", "--duration", "3", "--output", area},
                                    config, {}, kPortalRunMs);
    ASSERT_TRUE(second.Finished);
    ASSERT_EQ(second.ExitCode, 0) << second.Err.toStdString();
    EXPECT_EQ(Prompts(), promptsBefore + 1) << "the stored token did not spare the prompt";
    EXPECT_EQ(VideoSize(area), QSize(640, 480));
    EXPECT_GE(DistinctPictures(area), 5);
}

TEST_F(WaylandRecord, ARefusedPromptEndsTheStartWithAMessageAndNoFile) {
    const QString config = Config("refused");
    QFile answer(FSession + "/chooser-answer");
    ASSERT_TRUE(answer.open(QIODevice::WriteOnly | QIODevice::Truncate)); // empty: decline
    answer.close();
    const int promptsBefore = Prompts();
    const QString file = File("refused.mp4");
    const TRun run = RunRecorder({"--full-screen", "--format", "MP4", "--audio", "None",
                                  "--duration", "2", "--output", file},
                                 config, {}, kPortalRunMs);
    ASSERT_TRUE(run.Finished);
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(run.Err.contains("refused or cancelled")) << run.Err.toStdString();
    EXPECT_TRUE(run.Out.isEmpty());
    EXPECT_EQ(Prompts(), promptsBefore + 1);
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(StoredToken(config).isEmpty());
}

TEST_F(WaylandRecord, WindowModeSaysThatOnlyScreensAreShared) {
    const int promptsBefore = Prompts();
    const TRun run =
        RunRecorder({"--window", "0x1234", "--audio", "None", "--output", File("window.mp4")},
                    Config("window"), {}, kPortalRunMs);
    ASSERT_TRUE(run.Finished);
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(run.Err.contains("whole screens only")) << run.Err.toStdString();
    EXPECT_EQ(Prompts(), promptsBefore);
    EXPECT_FALSE(QFile::exists(File("window.mp4")));
}

// The compositor's output changes size while recording: the stream is renegotiated and its
// pictures are scaled into the recording's size; the file stays whole.
TEST_F(WaylandRecord, AScreenThatChangesSizeWhileRecordingLeavesAWholeFile) {
    const QSize monitor = MonitorSize();
    ASSERT_FALSE(monitor.isEmpty());
    const auto setMode = [](const QString& mode) {
        return RunTool("swaymsg", {"output", "HEADLESS-1", "mode", mode});
    };
    const QString file = File("resized.mp4");
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", Config("resized"));
    p.setProcessEnvironment(env);
    p.start(MAROWEN_RECORD_EXE, {"--full-screen", "--format", "MP4", "--rate", "10", "--audio",
                                 "None", "--duration", "4", "--output", file});
    ASSERT_TRUE(p.waitForStarted());
    // Once the recording runs (its first progress line), the screen shrinks.
    QByteArray err;
    while (!err.contains("00:00:01") && p.state() != QProcess::NotRunning) {
        p.waitForReadyRead(200);
        err += p.readAllStandardError();
    }
    const bool shrunk = setMode("1280x720");
    const bool finished = p.waitForFinished(60000);
    const bool restored = setMode(QString("%1x%2").arg(monitor.width()).arg(monitor.height()));
    err += p.readAllStandardError();
    ASSERT_TRUE(finished);
    EXPECT_TRUE(shrunk);
    EXPECT_TRUE(restored);
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << err.toStdString();
    EXPECT_EQ(VideoSize(file), monitor);
    EXPECT_GT(Probe(file).Duration(), 3.5);
    // Every frame decodes, and the pictures after the change are not blank.
    EXPECT_GE(CountVideoFrames(file), 35);
    EXPECT_GT(LastPictureMean(file), 10.0);
}

// Without a portal the start fails at once, with one line that says why.
TEST(WaylandWithoutPortal, ExitsWithStatusOneAndOneLine) {
    QTemporaryDir dir = MakeScratchDir();
    ASSERT_TRUE(dir.isValid());
    // A bus that offers nothing: no services to activate.
    const QString busConfig = dir.filePath("bus.conf");
    QFile conf(busConfig);
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
    conf.write("<busconfig><type>session</type><listen>unix:dir=" + dir.path().toUtf8() +
               "</listen><policy context=\"default\"><allow send_destination=\"*\" "
               "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>"
               "</busconfig>");
    conf.close();
    QProcess bus;
    bus.start("dbus-daemon", {"--nofork", "--print-address", "--config-file=" + busConfig});
    ASSERT_TRUE(bus.waitForReadyRead(10000));
    const QString address = QString::fromUtf8(bus.readLine()).trimmed();
    ASSERT_FALSE(address.isEmpty());

    // Qt warns on standard error without a runtime folder: the reason must be the only line.
    const QString runtime = dir.filePath("run");
    ASSERT_TRUE(QDir().mkpath(runtime));
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    struct TCase {
        const char* Name;
        QString BusAddress;
        const char* Reason;
    } const cases[] = {
        {"a bus without a portal", address, "no screen-cast portal"},
        {"no session bus", "unix:path=" + dir.filePath("none"), "no D-Bus session bus"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString file = dir.filePath(QString("%1.mp4").arg(c.Name).replace(' ', '_'));
        const TRun run =
            RunRecorder({"--full-screen", "--audio", "None", "--duration", "2", "--output", file},
                        dir.filePath("config"), {}, kPortalRunMs,
                        {"XDG_SESSION_TYPE=wayland", "WAYLAND_DISPLAY=wayland-absent",
                         "XDG_RUNTIME_DIR=" + runtime, "DBUS_SESSION_BUS_ADDRESS=" + c.BusAddress});
        ASSERT_TRUE(run.Finished);
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_TRUE(run.Err.contains(c.Reason)) << run.Err.toStdString();
        EXPECT_EQ(run.Err.trimmed().count('\n'), 0) << run.Err.toStdString();
        EXPECT_FALSE(QFile::exists(file));
    }
    bus.terminate();
    bus.waitForFinished();
}
