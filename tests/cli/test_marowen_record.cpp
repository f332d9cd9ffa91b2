/*
 * Runs the recorder through RunRecorder with given arguments, settings and environment, then
 * checks the exit code, both output texts and the recorded file, which is probed and its frames
 * counted. One test goes through a bash pipe instead, and the last drives TCommandLineRecorder
 * inside the test process, where it shares the options record. Every test has its own scratch
 * folder for settings and recordings. Checks that later steps depend on are asserts, so a run that
 * did not finish is not judged by its file.
 */
#include "cli/command_line_recorder.h"
#include "cli/record_arguments.h"
#include "cli/recorder_run.h"
#include "options/options.h"
#include "options/watermark.h"
#include "platform/test_windows.h"
#include "support/test_tools.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <csignal>
#include <gtest/gtest.h>

// marowen-record as a user runs it, on the test display.

namespace {

class MarowenRecord : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FDir.isValid());
        // Without a Marowen/Marowen60.ini below this folder the recorder runs on its defaults;
        // tests that need settings write that file first.
        FConfig = FDir.filePath("config");
        QDir().mkpath(FConfig);
    }
    // Gives a path in the scratch folder and creates nothing.
    QString File(const QString& name) const { return FDir.filePath(name); }

    QTemporaryDir FDir = MakeScratchDir();
    QString FConfig;
};

} // namespace

TEST_F(MarowenRecord, FullScreenRecordingsOfTheFourFormatsPlay) {
    // MP4 and MOV share one container name in ffprobe, so for these two the format check cannot
    // tell one from the other; the file extension is set by the test itself.
    const struct {
        const char* format;
        const char* extension;
        const char* container; // ffprobe's format name
        const char* videoCodec;
    } cases[] = {
        {"WMV", "wmv", "asf", "msmpeg4v3"},
        {"MP4", "mp4", "mov,mp4,m4a,3gp,3g2,mj2", "mpeg4"},
        {"MOV", "mov", "mov,mp4,m4a,3gp,3g2,mj2", "mpeg4"},
        {"FLV", "flv", "flv", "flv1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        const QString file = File(QString("full.") + c.extension);
        const TRun run =
            RunRecorder({"--full-screen", "--format", c.format, "--rate", "10", "--audio", "None",
                         "--cursor", "--duration", "2", "--output", file},
                        FConfig);
        ASSERT_TRUE(run.Finished);
        EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
        // Standard output holds nothing but the path of the recording, so a script can take it as
        // it is; progress and errors go to standard error.
        EXPECT_EQ(run.Out.trimmed(), file);
        const TProbe probe = Probe(file);
        ASSERT_TRUE(probe.Opened);
        EXPECT_EQ(probe.Format.value("format_name").toString(), c.container);
        const QJsonObject video = probe.Stream("video");
        EXPECT_EQ(video.value("codec_name").toString(), c.videoCodec);
        // The size of the test display, which a full-screen recording must cover entirely.
        EXPECT_EQ(video.value("width").toInt(), 1920);
        EXPECT_EQ(video.value("height").toInt(), 1080);
        EXPECT_TRUE(probe.Stream("audio").isEmpty());
        // --duration counts recorded time: the wait for the first picture is not taken off.
        EXPECT_GE(probe.Duration(), 1.95);
        EXPECT_LT(probe.Duration(), 2.6);
        const int frames = CountVideoFrames(file);
        // 2 s at 10 frames a second make 20; up to five more may come before the stop takes
        // effect.
        EXPECT_GE(frames, 20);
        EXPECT_LE(frames, 25);
    }
}

// H.264 from --codec or from the settings' VideoCodec: High profile, 4:2:0, a keyframe at
// least every two seconds, and nothing held back in the encoder (no B-frames, no look-ahead).
TEST_F(MarowenRecord, H264FilesPlayEverywhereAndHaveAKeyframeEveryTwoSeconds) {
    // The first and third cases choose H.264 by argument alone, the second by settings alone. The
    // fourth sets both against each other: the argument has to win, which shows as mpeg4.
    const struct {
        const char* format;
        const char* settingsCodec; // VideoCodec in the settings file; null: no key
        const char* codecArgument; // --codec; null: none
        const char* videoCodec;    // ffprobe's name
    } cases[] = {
        {"MP4", nullptr, "h264", "h264"},
        {"MOV", "H264", nullptr, "h264"},
        {"FLV", nullptr, "h264", "h264"},
        {"MP4", "H264", "classic", "mpeg4"},
    };
    constexpr int Rate = 10;
    // Numbers the settings folder and the file of each case. Two cases are MP4, so the format
    // alone would make their names collide, and a shared folder would carry one case's VideoCodec
    // into the next.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + (c.codecArgument ? c.codecArgument : "-"));
        const QString config = File(QString("config-%1").arg(++n));
        QDir().mkpath(config + "/Marowen");
        if (c.settingsCodec) {
            QFile f(config + "/Marowen/Marowen60.ini");
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QByteArray("[General]\nVideoCodec=") + c.settingsCodec + "\n");
        }
        const QString file = File(QString("codec-%1.%2").arg(n).arg(QString(c.format).toLower()));
        // 4.5 s is long enough for keyframes near 0, 2 and 4 s, the three that are required below.
        QStringList args = {"--area",  "0,0,640,480", "--rate",   QString::number(Rate),
                            "--audio", "None",        "--cursor", "--duration",
                            "4.5",     "--output",    file};
        if (c.codecArgument)
            args << "--codec" << c.codecArgument;
        const TRun run = RunRecorder(args, config);
        ASSERT_TRUE(run.Finished);
        ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
        const TProbe probe = Probe(file);
        ASSERT_TRUE(probe.Opened);
        const QJsonObject video = probe.Stream("video");
        EXPECT_EQ(video.value("codec_name").toString(), c.videoCodec);
        if (QString(c.videoCodec) != "h264")
            continue;
        EXPECT_EQ(video.value("profile").toString(), "High");
        EXPECT_EQ(video.value("pix_fmt").toString(), "yuv420p");
        // Zero means that no picture has to wait for a later one to be decoded, so pictures are
        // stored in the order they are shown.
        EXPECT_EQ(video.value("has_b_frames").toInt(), 0);

        // Lists one line per video packet, time first and flags second; flags that begin with K
        // mark a keyframe.
        QByteArray packets;
        ASSERT_TRUE(RunTool("ffprobe",
                            {"-v", "error", "-select_streams", "v:0", "-show_entries",
                             "packet=pts_time,flags", "-of", "csv=p=0", file},
                            &packets));
        std::vector<double> keyframes;
        int count = 0;
        for (const QByteArray& line : packets.split('\n')) {
            const QList<QByteArray> fields = line.trimmed().split(',');
            // The line break at the end of the list leaves an empty last piece, which is not a
            // packet.
            if (fields.size() < 2)
                continue;
            if (count++ == 0) {
                EXPECT_TRUE(fields[1].startsWith('K')) << "the first picture is a keyframe";
            }
            if (fields[1].startsWith('K'))
                keyframes.push_back(fields[0].toDouble());
        }
        // 4.5 s at 10 frames a second make 45; 40 leaves room for a few lost at the start or the
        // end.
        EXPECT_GE(count, 4 * Rate);
        ASSERT_GE(keyframes.size(), 3u) << packets.toStdString();
        // The limit is 2.0 + 0.5 / 10 = 2.05 s: half a frame of slack takes in rounded timestamps,
        // while a keyframe one whole frame late (2.1 s) fails.
        for (size_t k = 1; k < keyframes.size(); ++k)
            EXPECT_LE(keyframes[k] - keyframes[k - 1], 2.0 + 0.5 / Rate) << "keyframe " << k;

        // libx264 writes its settings into the stream.
        QFile written(file);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        const QByteArray bytes = written.readAll();
        const qsizetype at = bytes.indexOf("x264 - core");
        ASSERT_GE(at, 0);
        // The settings are one text that ends at a zero byte. Each name below is searched with a
        // space on both sides, so that neither a longer name nor a longer value can match.
        const QByteArray settings = bytes.mid(at, bytes.indexOf('\0', at) - at);
        // No B-frames, and no look-ahead (macroblock-tree needs one).
        for (const char* held : {" bframes=0 ", " mbtree=0 "})
            EXPECT_TRUE(settings.contains(held)) << held << " in " << settings.toStdString();
        // Constant quality: the size follows the picture instead of a fixed bit rate.
        EXPECT_TRUE(settings.contains(" rc=crf ")) << settings.toStdString();
    }
}

TEST_F(MarowenRecord, StopSignalsLeaveAFinishedFile) {
    for (const int signalNumber : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signalNumber);
        const QString file = File(QString("signal-%1.mp4").arg(signalNumber));
        // The callback gets all of the standard error so far, so the awaited time stays in the
        // text on later calls; the flag keeps the signal from being sent again.
        bool sent = false;
        const TRun run = RunRecorder({"--area", "0,0,640,480", "--rate", "10", "--output", file},
                                     FConfig, [&](QProcess& p, const QString& err) {
                                         // One line per second on a pipe: stop once the second
                                         // second has begun.
                                         if (!sent && err.contains("00:00:01")) {
                                             ::kill(pid_t(p.processId()), signalNumber);
                                             sent = true;
                                         }
                                     });
        // Checked first, to tell a recording that never reached its second second from one that
        // did not stop when asked.
        ASSERT_TRUE(sent);
        ASSERT_TRUE(run.Finished) << "ended by itself after the signal";
        EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
        EXPECT_EQ(run.Out.trimmed(), file);
        const TProbe probe = Probe(file);
        ASSERT_TRUE(probe.Opened);
        EXPECT_EQ(probe.Stream("video").value("codec_name").toString(), "mpeg4");
        // The signal goes out once 00:00:01 is shown, so one second is certain; the upper limit
        // leaves time for the reading interval and the stop.
        EXPECT_GE(probe.Duration(), 1.0);
        EXPECT_LT(probe.Duration(), 4.0);
        EXPECT_GE(CountVideoFrames(file), 10);
        // The progress lines: the display's text, one per second.
        const QStringList lines = run.Err.split('\n', Qt::SkipEmptyParts);
        // Matches a whole line such as "00:00:01   1,234.5MB": the time, three spaces, then the
        // size with one decimal. Other messages on the standard error are passed over.
        const QRegularExpression display(R"(^(\d\d:\d\d:\d\d)   \d[\d,]*\.\dMB$)");
        QStringList times;
        for (const QString& line : lines)
            if (const auto m = display.match(line); m.hasMatch())
                times << m.captured(1);
        EXPECT_GE(times.size(), 2) << run.Err.toStdString();
        // removeDuplicates returns how many entries it took out, so 0 means that no second was
        // reported twice. It changes the list, which is why the count is checked before it.
        EXPECT_EQ(times.removeDuplicates(), 0) << run.Err.toStdString();
    }
}

// A reader of the progress lines that goes away early (| head) leaves the recording running
// to its end with a finished file.
TEST_F(MarowenRecord, AProgressReaderThatGoesAwayDoesNotEndTheRecording) {
    const QString file = File("piped.mp4");
    // The order of the redirections matters: standard error goes to the pipe first, and only then
    // is standard output thrown away. head leaves after one byte, so later progress lines meet a
    // closed pipe. PIPESTATUS is a bash feature and gives the recorder's own exit status, where
    // the pipeline's would be that of head.
    const QString script =
        QString("'%1' --area 0,0,320,240 --rate 10 --duration 2.5 --output '%2' 2>&1 >/dev/null"
                " | head -c 1 >/dev/null; echo ${PIPESTATUS[0]}")
            .arg(MAROWEN_RECORD_EXE, file);
    QByteArray status;
    // The settings folder is passed through env, because this run does not go through RunRecorder.
    ASSERT_TRUE(RunTool("env", {"XDG_CONFIG_HOME=" + FConfig, "bash", "-c", script}, &status));
    // A recorder ended by the broken pipe would show 128 + 13 = 141 here.
    EXPECT_EQ(status.trimmed(), "0") << "exit status of marowen-record";
    const TProbe probe = Probe(file);
    ASSERT_TRUE(probe.Opened) << "the file is finished";
    EXPECT_GE(probe.Duration(), 2.0);
}

TEST_F(MarowenRecord, WrongCommandLinesAndFailedStartsExitWithTheirReason) {
    // Exit code 2 stands for a command line that is refused as written, such as an unknown option
    // or a rate of 99; 1 stands for a well-formed one whose recording cannot start. The last area
    // begins on the screen but ends at 1900 + 100 = 2000, past the width of 1920, and is refused
    // like one wholly outside.
    const struct {
        QStringList args;
        int exitCode;
        const char* err; // part of the standard error
    } cases[] = {
        {{}, 2, "Usage: marowen-record"},
        {{"--bogus"}, 2, "Unknown option 'bogus'"},
        {{"--full-screen", "--rate", "99"}, 2, "Usage: marowen-record"},
        {{"--full-screen", "--audio", "No Such Microphone", "--output", "x.wmv"},
         1,
         "\xe9\x94\x99\xe8\xaf\xaf\xe4\xbb\xa3\xe7\xa0\x81:1007."}, // 错误代码
        // The second --audio is recorded too: a name without a device fails the start.
        {{"--full-screen", "--audio", "WindowsDefaultDevices", "--audio", "No Such Microphone",
          "--output", "x.wmv"},
         1,
         "\xe9\x94\x99\xe8\xaf\xaf\xe4\xbb\xa3\xe7\xa0\x81:1007."},
        {{"--window", "0x7ffffff0", "--output", "y.wmv"}, 1, "There is no window with the id"},
        {{"--area", "2000,2000,100,100", "--output", "z.wmv"},
         1,
         "is not on the screen (1920x1080)"},
        {{"--area", "1900,0,100,100", "--output", "z.wmv"}, 1, "is not on the screen"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        QStringList args = c.args;
        // Moves the bare file name after --output into the scratch folder, so that nothing lands
        // in the working directory. The table is const, hence the copy of the arguments.
        if (const qsizetype i = args.indexOf("--output"); i >= 0)
            args[i + 1] = File(args[i + 1]);
        const TRun run = RunRecorder(args, FConfig);
        ASSERT_TRUE(run.Finished);
        EXPECT_EQ(run.ExitCode, c.exitCode);
        EXPECT_TRUE(run.Err.contains(QString::fromUtf8(c.err))) << run.Err.toStdString();
        // A path on standard output would tell a script that there is a recording.
        EXPECT_TRUE(run.Out.isEmpty());
    }
    // A failed start must not leave an empty or partial file behind.
    EXPECT_FALSE(QFile::exists(File("x.wmv")));
    EXPECT_FALSE(QFile::exists(File("y.wmv")));
    EXPECT_FALSE(QFile::exists(File("z.wmv")));

    // Help that was asked for goes to standard output with exit code 0; the same usage text after
    // a wrong command line goes to standard error with 2.
    const TRun help = RunRecorder({"--help"}, FConfig);
    EXPECT_EQ(help.ExitCode, 0);
    EXPECT_TRUE(help.Out.startsWith("Usage: marowen-record"));
}

TEST_F(MarowenRecord, TakesItsDefaultsFromTheSettingsFileAndNeverWritesIt) {
    const QString store = File("store");
    QDir().mkpath(store);
    // Creates an empty file and closes it at once: its presence in the store folder is all that
    // the switch needs.
    QFile(store + "/0-test.txt").open(QIODevice::WriteOnly); // frame log on
    QImage stamp(100, 60, QImage::Format_RGB32);
    stamp.fill(QColor(230, 20, 20));
    const QString stampFile = File("stamp.png");
    ASSERT_TRUE(stamp.save(stampFile));
    // Kept as bytes so that the file can be compared exactly after the run. The command line below
    // names no format, rate, sound or output, so these have to come from here. "Disble" is spelled
    // as the recorder itself lists it.
    const QByteArray settings = "[General]\r\n"
                                "VideoType=MOV\r\n"
                                "VideoRate=10\r\n"
                                "AudioDevices=Disble\r\n"
                                "StoreDir=" +
                                store.toUtf8() +
                                "\r\n"
                                "WMark_ImageHorAlign=2\r\n"
                                "WMark_ImageHorAlignMargin=20\r\n"
                                "WMark_ImageVerAlignMargin=30\r\n"
                                "WMark_ImageFileName=" +
                                stampFile.toUtf8() + "\r\n";
    const QString settingsFile = FConfig + "/Marowen/Marowen60.ini";
    QDir().mkpath(FConfig + "/Marowen");
    {
        // The inner block closes the file, and so writes it out, before the recorder reads it.
        QFile f(settingsFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(settings);
    }

    const TRun run = RunRecorder({"--area", "100,100,640,480", "--duration", "2"}, FConfig);
    ASSERT_TRUE(run.Finished);
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    // Without --output the recorder makes up the name itself, and its standard output is the only
    // place to learn it.
    const QString file = run.Out.trimmed();
    EXPECT_TRUE(file.startsWith(store + "/")) << file.toStdString();
    EXPECT_TRUE(file.endsWith(".mov")) << file.toStdString();
    const QRegularExpressionMatch summary =
        QRegularExpression(R"(Frame log: (\d+) frames after the first, \d+ skipped)")
            .match(run.Err);
    ASSERT_TRUE(summary.hasMatch()) << run.Err.toStdString();

    const TProbe probe = Probe(file);
    ASSERT_TRUE(probe.Opened);
    EXPECT_EQ(probe.Stream("video").value("codec_name").toString(), "mpeg4");
    const int frames = CountVideoFrames(file);
    EXPECT_GE(frames, 16);
    EXPECT_LE(frames, 25) << "10 frames a second from the settings";

    // The frame log beside the file, as the program writes it: one line per frame after the
    // first, from frame 2 on.
    QFile logFile(file.left(file.lastIndexOf('.')) + ".txt");
    // The log has the recording's name with the last extension replaced, "a.mov" giving "a.txt".
    ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
    const QStringList lines =
        QString::fromUtf8(logFile.readAll()).split("\r\n", Qt::SkipEmptyParts);
    // The log and the summary on the standard error have to agree on the number of frames after
    // the first.
    ASSERT_EQ(lines.size(), summary.captured(1).toInt());
    // The first frame has no line, so 20 frames should give 19 lines; one fewer is still accepted.
    EXPECT_GE(lines.size(), frames - 2);
    // The log starts with frame 2, marked either as captured or as skipped, since a slow machine
    // may miss it.
    EXPECT_TRUE(lines.first() == "2=抓屏" || lines.first() == "2=跳过")
        << lines.first().toStdString();

    // The image watermark where the settings place it: right-aligned, 20 and 30 from the edges.
    const QRect mark =
        WatermarkRect(2, 0, 20, 30, 100, 60, QRect(0, 0, 640, 480), QRect(0, 0, 640, 480));
    // Right-aligned means 640 - 20 - 100 = 520 from the left; the vertical margin of 30 counts
    // from the top.
    ASSERT_EQ(mark, QRect(520, 30, 100, 60));
    QByteArray raw;
    ASSERT_TRUE(RunTool("ffmpeg",
                        {"-nostdin", "-v", "error", "-i", file, "-frames:v", "1", "-f", "rawvideo",
                         "-pix_fmt", "rgb24", "-"},
                        &raw));
    // One picture of three bytes per pixel without any header, 921600 bytes. The pixel offsets
    // below are only valid for exactly this size.
    ASSERT_EQ(raw.size(), 640 * 480 * 3);
    // Rows follow each other without padding: the pixel at 520,30 starts at (30 * 640 + 520) * 3 =
    // 59160.
    const auto rgb = [&](int x, int y) {
        const auto* p = reinterpret_cast<const uint8_t*>(raw.constData()) + (y * 640 + x) * 3;
        return QColor(p[0], p[1], p[2]);
    };
    // The two corner points lie 5 pixels inside the mark, because lossy compression mixes the
    // colours along its edges.
    for (const QPoint& at :
         {mark.center(), mark.topLeft() + QPoint(5, 5), mark.bottomRight() - QPoint(5, 5)}) {
        const QColor c = rgb(at.x(), at.y());
        // The stamp is 230,20,20; the codec and the colour conversion shift it a little, so a
        // range is accepted rather than the exact colour.
        EXPECT_TRUE(std::abs(c.red() - 230) < 30 && c.green() < 50 && c.blue() < 50)
            << at.x() << "," << at.y() << ": " << c.name().toStdString();
    }

    QFile after(settingsFile);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    // Even a rewrite with the same values would show, for instance as another key order or other
    // line ends.
    EXPECT_EQ(after.readAll(), settings);
}

// An image watermark whose file exists but does not decode: the recording goes on without it
// and says so on the standard error; a missing file is no watermark at all and says nothing.
TEST_F(MarowenRecord, AnUnreadableWatermarkImageIsReportedAndTheRecordingGoesOn) {
    const QString broken = File("broken.png");
    ASSERT_TRUE(WriteNotAPicture(broken));
    const struct {
        QString image;
        bool said;
    } cases[] = {{broken, true}, {File("missing.png"), false}};
    // Shared by the settings folder and the recording of one case; it goes up only where the
    // second name is made.
    int n = 0;
    for (const auto& c : cases) {
        const QString config = File(QString("config%1").arg(n));
        QDir().mkpath(config + "/Marowen");
        {
            QFile f(config + "/Marowen/Marowen60.ini");
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("[General]\r\nWMark_ImageFileName=" + c.image.toUtf8() + "\r\n");
        }
        const QString file = File(QString("mark%1.wmv").arg(n++));
        const TRun run = RunRecorder({"--area", "0,0,320,240", "--rate", "10", "--audio", "None",
                                      "--duration", "1", "--output", file},
                                     config);
        ASSERT_TRUE(run.Finished);
        EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
        // One second at 10 frames a second, with half of them allowed to be missing: only that the
        // recording went on matters here.
        EXPECT_GE(CountVideoFrames(file), 5);
        const QString line =
            QString("The watermark image %1 cannot be read; recording without it").arg(c.image);
        // Compares in both directions: the message has to be there for the broken image and has to
        // be absent for the missing one.
        EXPECT_EQ(run.Err.contains(line), c.said) << run.Err.toStdString();
    }
}

TEST_F(MarowenRecord, AReachedSizeLimitStopsTheRecording) {
    const QRect area(300, 300, 640, 480);
    // A changing picture compresses badly, so the file reaches the limit soon; a still screen
    // might stay below it for the whole 20 s. RunRecorder serves the event queue while it waits,
    // which lets this window go on painting.
    TNoiseWindow noise(area);
    noise.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&noise));
    // The classic codec, and H.264, whose MP4 is counted while it is written in fragments.
    for (const auto& [name, codec] : {std::pair{"limit.wmv", "classic"}, {"limit.mp4", "h264"}}) {
        SCOPED_TRACE(name);
        const QString file = File(name);
        const TRun run =
            RunRecorder({"--area", "300,300,640,480", "--rate", "25", "--audio", "None", "--codec",
                         codec, "--limit-size", "1", "--output", file},
                        FConfig, {}, 20000);
        // No --duration is given, so nothing but the size limit can end this run before the
        // timeout.
        ASSERT_TRUE(run.Finished) << "the limit ends the recording by itself";
        EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
        const qint64 size = QFileInfo(file).size();
        // The limit of 1 is one megabyte of 1024 * 1024 = 1048576 bytes. The size is looked at
        // from time to time, not at every write, so the file ends above the limit, but has to stay
        // below three times that.
        EXPECT_GE(size, 1024 * 1024);
        EXPECT_LT(size, 3 * 1024 * 1024) << "stopped at the first report over the limit";
        const TProbe probe = Probe(file);
        ASSERT_TRUE(probe.Opened);
        EXPECT_GT(probe.Duration(), 0.3);
    }
}

TEST_F(MarowenRecord, ListsTheReservedSoundValuesAndTheDevices) {
    const TRun run = RunRecorder({"--list-devices"}, FConfig);
    ASSERT_TRUE(run.Finished);
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    for (const char* value : {"WindowsDefaultDevices", "None", "Disble", "Cameras (--camera):"})
        EXPECT_TRUE(run.Out.contains(value)) << value << "\n" << run.Out.toStdString();
    // The test sound server's null sink is there through its monitor.
    const QString sink = qEnvironmentVariable("MAROWEN_TEST_SINK_DESCRIPTION");
    // An empty description is contained in every text and would let the next check pass without a
    // sink.
    ASSERT_FALSE(sink.isEmpty());
    EXPECT_TRUE(run.Out.contains(sink)) << run.Out.toStdString();
}

// With either codec: the camera's own size, and the duration as a time limit.
TEST_F(MarowenRecord, RecordsACameraAtItsOwnPictureSize) {
    for (const auto& [codec, videoCodec] : {std::pair{"classic", "mpeg4"}, {"h264", "h264"}}) {
        SCOPED_TRACE(codec);
        const QString file = File(QString("camera-%1.mp4").arg(codec));
        // The variable describes a camera as its name, a bar and an FFmpeg source. The name before
        // the bar is the one --camera asks for.
        const TRun run =
            RunRecorder({"--camera", "Marowen Test Camera", "--audio", "Disble", "--codec", codec,
                         "--duration", "2", "--output", file},
                        FConfig, {}, 30000,
                        {"MAROWEN_TEST_CAMERA=Marowen Test Camera|testsrc2=size=640x480:rate=30"});
        ASSERT_TRUE(run.Finished);
        ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
        const TProbe probe = Probe(file);
        ASSERT_TRUE(probe.Opened);
        const QJsonObject video = probe.Stream("video");
        EXPECT_EQ(video.value("codec_name").toString(), videoCodec);
        // No size is given on the command line, so 640x480 can only come from the source.
        EXPECT_EQ(video.value("width").toInt(), 640);
        EXPECT_EQ(video.value("height").toInt(), 480);
        EXPECT_TRUE(probe.Stream("audio").isEmpty());
        // The limits around 2 s are wide, since the camera delivers pictures at its own pace.
        EXPECT_GT(probe.Duration(), 1.3);
        EXPECT_LT(probe.Duration(), 2.8);
    }

    // This run has no test camera in its environment. A name that matches no camera ends the start
    // with exit code 1 and error number 1003.
    const TRun missing =
        RunRecorder({"--camera", "No Such Camera", "--output", File("n.wmv")}, FConfig);
    EXPECT_EQ(missing.ExitCode, 1);
    EXPECT_TRUE(missing.Err.contains(":1003. ")) << missing.Err.toStdString();
}

// --duration is recorded time: a camera whose first picture comes a second after the start
// still gives a whole second of pictures (a clock started with the recording stopped it before
// any picture, and the file could not be finished).
TEST_F(MarowenRecord, DurationWaitsForASlowCamerasPictures) {
    const QString file = File("slow-camera.mp4");
    // realtime makes the source deliver at true speed, trim drops its first second and setpts
    // starts the times at zero again. The first picture therefore arrives about a second late, yet
    // carries time 0.
    const TRun run = RunRecorder(
        {"--camera", "Slow Camera", "--audio", "Disble", "--duration", "1", "--output", file},
        FConfig, {}, 30000,
        {"MAROWEN_TEST_CAMERA=Slow Camera|testsrc2=size=320x240:rate=30,realtime,"
         "trim=start=1,setpts=PTS-STARTPTS"});
    ASSERT_TRUE(run.Finished);
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    const TProbe probe = Probe(file);
    ASSERT_TRUE(probe.Opened);
    EXPECT_EQ(probe.Stream("video").value("width").toInt(), 320);
    // One second of pictures, less a frame or so at 30 a second.
    EXPECT_GE(probe.Duration(), 0.95);
}

// The command-line recorder records what its arguments say over the loaded settings and leaves
// the program's options record as loaded.
TEST_F(MarowenRecord, ArgumentsGoIntoTheRequestNotIntoTheOptions) {
    // One record for the whole process, so it is first set to defaults: values from an earlier
    // test must not count here. Format and rate then differ from the arguments, WMV against FLV
    // and 5 against 10, so a mix-up shows.
    TOptions& loaded = Options();
    loaded = TOptions();
    loaded.StoreDir = FDir.path();
    loaded.AudioDevices = "None";
    loaded.VideoType = "WMV";
    loaded.VideoRate = 5;
    loaded.RecordMode = 3;
    // A copy, not a reference: it has to keep the loaded values for comparison even if the record
    // changes.
    const TOptions before = Options();
    const QString file = File("in-process.flv");
    TRecordArguments arguments;
    QString error;
    ASSERT_TRUE(ParseRecordArguments({"--area", "0,0,320,240", "--format", "FLV", "--rate", "10",
                                      "--cursor", "--duration", "1.5", "--output", file},
                                     arguments, error))
        << error.toStdString();

    TCommandLineRecorder recorder;
    // -1 stands for not finished yet; any exit code from 0 up ends the wait below.
    int exitCode = -1;
    // Connected before Start, so that an end reported during the start is not lost.
    QObject::connect(&recorder, &TCommandLineRecorder::Finished,
                     [&](int code) { exitCode = code; });
    ASSERT_TRUE(recorder.Start(arguments));
    // Compared twice, here and after the end, as the options could be changed on the way in or
    // when the recording closes.
    EXPECT_TRUE(Options() == before) << "the arguments stay out of the options record";
    // Waits with the event loop running, which the recorder needs because it works in this same
    // thread's process.
    EXPECT_TRUE(QTest::qWaitFor([&] { return exitCode >= 0; }, 10000));
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(Options() == before);

    const TProbe probe = Probe(file);
    ASSERT_TRUE(probe.Opened);
    EXPECT_EQ(probe.Format.value("format_name").toString(), "flv");
    EXPECT_EQ(probe.Stream("video").value("width").toInt(), 320);
    const int frames = CountVideoFrames(file);
    // 1.5 s of pictures, and the few that come while the stop takes effect.
    EXPECT_GE(frames, 15) << "10 frames per second, not the settings' 5";
    // 1.5 s at 10 frames a second make 15, while the settings' rate of 5 would give only about 7.
    EXPECT_LE(frames, 20);
    // Leaves default options for whatever test runs next in this process.
    Options() = TOptions();
}
