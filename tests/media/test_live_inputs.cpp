#include "media/live_devices.h"
#include "media/live_input.h"
#include "media/pause_flag.h"
#include "media/pulse_source.h"
#include "media_test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <csignal>
#include <gtest/gtest.h>
#include <thread>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

// Live inputs against the private sound server of the test run: a tone played into its null
// sink comes back through the sink's monitor, which is also the default source.

namespace {

using namespace std::chrono_literals;

const QString CameraName = QStringLiteral("Marowen Test Camera");
const QString DshowOptions = QStringLiteral("-f dshow -fpsprobesize 0 -probesize 32");

QString Sink() {
    return qEnvironmentVariable("MAROWEN_TEST_SINK");
}
QString Monitor() {
    return "Monitor of " + qEnvironmentVariable("MAROWEN_TEST_SINK_DESCRIPTION");
}

TInputOptions Options(const QString& AText) {
    TInputOptions o;
    o.Options = AText;
    return o;
}

QString GdiCaptureOptions(const TPauseFlag& AFlag) {
    return "-f gdicapture -pause_pointer " + AFlag.IdText() + " -ar 44100 -ac 2 -sample_fmt s16";
}

TOutputOptions Output(const QString& AOptions, bool AHook = false) {
    TOutputOptions o;
    o.Options = AOptions;
    o.VideoInputHook = AHook;
    return o;
}

// The camera that the device list offers from the environment, a test graph.
void SetTestCamera(const QString& AGraph) {
    qputenv("MAROWEN_TEST_CAMERA", (CameraName + "|" + AGraph).toUtf8());
}

// The sound server's recording streams, a line each.
QByteArray RecordingStreams() {
    QByteArray out;
    EXPECT_TRUE(RunTool("pactl", {"list", "short", "source-outputs"}, &out));
    return out.trimmed();
}

// A tone of that frequency and length as a WAV file (made once per run).
QString ToneFile(int AFrequency, double ASeconds) {
    static QTemporaryDir dir(MakeScratchDir());
    const QString file =
        dir.filePath(QStringLiteral("tone-%1-%2.wav").arg(AFrequency).arg(ASeconds));
    if (!QFile::exists(file)) {
        EXPECT_TRUE(RunFfmpeg(
            {"-f", "lavfi", "-i",
             QStringLiteral("sine=frequency=%1:duration=%2").arg(AFrequency).arg(ASeconds), "-ac",
             "2", "-ar", "44100", file}));
    }
    return file;
}

// Plays a tone into a sink, as a separate program (paplay plays the whole file out before it
// ends).
// Pause and the pause flag act on sound as it arrives, and a server on a loaded machine
// delivers the end of a tone well after the player has finished; tests wait this long
// before they change either.
constexpr auto LateSoundMargin = 1500ms;

class TTonePlayer {
public:
    void Start(int AFrequency, double ASeconds, const QString& ASink = Sink()) {
        ASSERT_TRUE(
            FProcess.Start("paplay", {"--device=" + ASink, ToneFile(AFrequency, ASeconds)}));
    }
    void Finish() {
        int code = -1;
        ASSERT_TRUE(FProcess.Wait(15000, &code));
        EXPECT_EQ(code, 0);
    }

private:
    TChildProcess FProcess;
};

// The sound of a file in 50 ms windows: silent ones, and loud ones by their pitch.
struct TSoundWindows {
    int Silent = 0;
    int Tone440 = 0;
    int Tone1000 = 0;
    int Other = 0;
    double FirstToneS = -1; // start of the first loud window
};

TSoundWindows AnalyseSound(const QString& AFile) {
    constexpr int rate = 44100;
    const QVector<int16_t> samples = DecodeMono(AFile, rate);
    TSoundWindows w;
    const int window = rate / 20;
    for (int from = 0; from + window <= samples.size(); from += window) {
        double energy = 0;
        for (int i = from; i < from + window; ++i)
            energy += double(samples[i]) * samples[i];
        if (std::sqrt(energy / window) < 300) {
            ++w.Silent;
            continue;
        }
        if (w.FirstToneS < 0)
            w.FirstToneS = double(from) / rate;
        if (ToneShare(samples, rate, from, from + window, 440) > 0.5)
            ++w.Tone440;
        else if (ToneShare(samples, rate, from, from + window, 1000) > 0.5)
            ++w.Tone1000;
        else
            ++w.Other;
    }
    return w;
}

double StreamEnd(const QJsonObject& AStream) {
    return AStream.value("start_time").toString().toDouble() +
           AStream.value("duration").toString().toDouble();
}

double Rate(const QString& AText) {
    const QStringList parts = AText.split('/');
    return parts.size() == 2 && parts[1].toDouble() > 0 ? parts[0].toDouble() / parts[1].toDouble()
                                                        : 0;
}

// Pictures at 30 a second from a frame input with a sound input, or the test camera with the
// named input.
struct TPicturesAndSound {
    const char* What;
    bool Camera;
    QString Audio; // the sound input of the frame input's task
    QString AudioOptions;
    QString Format = QStringLiteral("MP4");
};

class LiveInputs : public ::testing::Test {
protected:
    void SetUp() override {
        if (Sink().isEmpty())
            GTEST_SKIP() << "needs the sound server of scripts/test";
        SetTestCamera("testsrc2=size=640x480:rate=15");
        FDir = std::make_unique<QTemporaryDir>(MakeScratchDir());
        ASSERT_TRUE(FDir->isValid());
    }
    QString File(const QString& AName) const { return FDir->filePath(AName); }
    // For tests that look at the sound from its first second on.
    void KeepSinkRunning() { FKeeper = std::make_unique<TSinkKeeper>(Sink()); }
    // Small test pictures and one sound input into an MP4, ready to start.
    void AddFramesAndSound(TFFEncoder& AEncoder, TTestFrameSource& AFrames, const QString& AName,
                           const QString& AOptions, const QString& AFile) {
        ASSERT_EQ(AEncoder.AddTask(AFrames.Adapter.IdText(), FrameInputOptions("30/1", 160, 120)),
                  0);
        ASSERT_GE(AEncoder.AddInput(0, AName, Options(AOptions)), 0)
            << AEncoder.LastErrMsg().toStdString();
        ASSERT_GE(
            AEncoder.SetOutput(0, AFile, Output(RecorderOutputOptions("MP4", "160x120", "30/1"))),
            0);
    }

    // 320x240 pictures and sound into an MP4 at the recorder's options (the camera's at
    // ACameraRate), ready to start.
    void AddPicturesAndSound(TFFEncoder& AEncoder, TTestFrameSource& AFrames,
                             const TPicturesAndSound& ACase, const QString& ACameraRate,
                             const QString& AFile) {
        if (ACase.Camera) {
            ASSERT_EQ(AEncoder.AddTask("video=" + CameraName + ":audio=" + Monitor(),
                                       Options(DshowOptions)),
                      0)
                << AEncoder.LastErrMsg().toStdString();
        } else {
            ASSERT_EQ(
                AEncoder.AddTask(AFrames.Adapter.IdText(), FrameInputOptions("30/1", 320, 240)), 0);
            ASSERT_GE(AEncoder.AddInput(0, ACase.Audio, Options(ACase.AudioOptions)), 0)
                << AEncoder.LastErrMsg().toStdString();
        }
        const QString rate = ACase.Camera ? ACameraRate : QStringLiteral("30/1");
        ASSERT_GE(AEncoder.SetOutput(0, AFile,
                                     Output(RecorderOutputOptions(ACase.Format, "320x240", rate))),
                  0)
            << AEncoder.LastErrMsg().toStdString();
    }

    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<TSinkKeeper> FKeeper;
};

} // namespace

// Names that match no device, and option strings a live input cannot take, fail AddTask or
// AddInput at once with a message that names the cause.
TEST_F(LiveInputs, UnknownDevicesAndBadNamesFail) {
    TPauseFlag flag;
    const struct {
        QString Name;
        QString Options;
        bool SecondInput; // added to a frame input task
        QString Expected; // part of the message
    } cases[] = {
        {"video=No Such Camera", DshowOptions, false, "No Such Camera"},
        {"audio=No Such Microphone", DshowOptions, true, "No Such Microphone"},
        {"video=" + CameraName + ":audio=No Such Microphone", DshowOptions, false,
         "No Such Microphone"},
        {"audio=", DshowOptions, true, "No sound input is named \"\""},
        {"camera=" + CameraName, DshowOptions, false, "camera=" + CameraName},
        {"audio=" + Monitor(), DshowOptions + " -pause_pointer " + flag.IdText(), true,
         "-pause_pointer"},
        {"audio=-1", "-f gdicapture -pause_pointer 987654321", true, "987654321"},
        {"audio=99", "-f gdicapture", true, "number 99"},
        {"audio=first", "-f gdicapture", true, "audio=first"},
        {"audio=-1", "-f gdicapture -sample_fmt dbl", true, "dbl"},
        {"video=-1", "-f gdicapture", true, "video=-1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name.toStdString() + " " + c.Options.toStdString());
        TTestFrameSource frames;
        TFFEncoder encoder;
        QElapsedTimer timer;
        timer.start();
        int result = 0;
        if (c.SecondInput) {
            ASSERT_EQ(encoder.AddTask(frames.Adapter.IdText(), FrameInputOptions("15/1", 160, 120)),
                      0);
            result = encoder.AddInput(0, c.Name, Options(c.Options));
        } else {
            result = encoder.AddTask(c.Name, Options(c.Options));
        }
        EXPECT_LT(result, 0);
        EXPECT_TRUE(encoder.LastErrMsg().contains(c.Expected))
            << encoder.LastErrMsg().toStdString();
        EXPECT_LT(timer.elapsed(), 3000);
    }
}

// A tone played into the sink is recorded through its monitor, named ("dshow") or as the
// default input ("gdicapture").
TEST_F(LiveInputs, RecordsTheToneFromNamedAndDefaultInput) {
    KeepSinkRunning();
    TPauseFlag flag;
    const struct {
        const char* What;
        QString Name;
        QString Options;
    } cases[] = {
        {"named", "audio=" + Monitor(), DshowOptions},
        {"default", "audio=-1", GdiCaptureOptions(flag)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const QString file = File(QStringLiteral("tone-%1.wmv").arg(c.What));
        TFFEncoder encoder;
        encoder.TriggerEventInMainThread = false;
        TEventLog log(encoder);
        ASSERT_EQ(encoder.AddTask(c.Name, Options(c.Options)), 0)
            << encoder.LastErrMsg().toStdString();
        ASSERT_GE(encoder.SetOutput(0, file, Output("-c:a wmav2 -ac 2 -ar 44100 -b:a 128k")), 0)
            << encoder.LastErrMsg().toStdString();
        ASSERT_GE(encoder.Start(10), 0);
        TTonePlayer player;
        player.Start(1000, 1.5);
        player.Finish();
        std::this_thread::sleep_for(300ms);
        encoder.Stop(true);
        ASSERT_EQ(log.Terminates().size(), 2u);
        EXPECT_FALSE(log.Terminates()[1].Exception)
            << log.Terminates()[1].ExceptionMsg.toStdString();
        // The ended recording no longer holds the input, though its encoder still exists.
        EXPECT_TRUE(QTest::qWaitFor([] { return RecordingStreams().isEmpty(); }, 3000))
            << RecordingStreams().toStdString();

        const TProbe probe = Probe(file);
        ASSERT_TRUE(probe.Opened);
        EXPECT_EQ(probe.Stream("audio").value("codec_name").toString(), "wmav2");
        const TSoundWindows w = AnalyseSound(file);
        EXPECT_GE(w.Tone1000, 24); // at least 1.2 of the 1.5 seconds
        EXPECT_EQ(w.Tone440, 0);
        EXPECT_LE(w.Other, 5); // onset and end, a glitch of a loaded machine
    }
}

// A sound input prepared ahead is the stream that the input's open takes over, named or
// default: no second connection to the server. An untaken one closes with its handle.
TEST_F(LiveInputs, APreparedSoundInputIsTakenOverByItsOpen) {
    TPauseFlag flag;
    const struct {
        const char* What;
        QString Device; // as prepared
        QString Name;   // as opened
        QString Options;
    } cases[] = {
        {"named", Monitor(), "audio=" + Monitor(), DshowOptions},
        {"default", QString(), "audio=-1", GdiCaptureOptions(flag)},
    };
    const auto streams = [] {
        const QByteArray list = RecordingStreams();
        return list.isEmpty() ? 0 : int(list.count('\n')) + 1;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        auto prepared = std::make_unique<TPreparedSoundInputs>();
        prepared->Add(c.Device);
        prepared->WaitRecording(3000ms);
        EXPECT_EQ(streams(), 1);
        TFFEncoder encoder;
        ASSERT_EQ(encoder.AddTask(c.Name, Options(c.Options)), 0)
            << encoder.LastErrMsg().toStdString();
        EXPECT_EQ(streams(), 1) << RecordingStreams().toStdString();
        prepared.reset();
        EXPECT_EQ(streams(), 1) << "the input's stream went with the handle";
        ASSERT_EQ(encoder.ClearTasks(), 0);
        EXPECT_TRUE(QTest::qWaitFor([&] { return streams() == 0; }, 3000))
            << RecordingStreams().toStdString();
    }
    auto untaken = std::make_unique<TPreparedSoundInputs>();
    untaken->Add(QString());
    untaken->WaitRecording(3000ms);
    EXPECT_EQ(streams(), 1);
    untaken.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return streams() == 0; }, 3000))
        << RecordingStreams().toStdString();
}

// Pause leaves the paused span out of the file for every input: no gap, no sound played
// during the pause, pictures and sound of equal length.
TEST_F(LiveInputs, PauseLeavesThePausedSpanOut) {
    KeepSinkRunning();
    // Pictures and sound end within a picture's time of each other when the recording stops:
    // at 60 pictures a second that is well within the 40 ms the streams must agree on.
    SetTestCamera("testsrc2=size=320x240:rate=60");
    TPauseFlag flag;
    const TPicturesAndSound cases[] = {
        {"frames and default input", false, "audio=-1", GdiCaptureOptions(flag)},
        {"frames and named input", false, "audio=" + Monitor(), DshowOptions},
        {"camera with named input", true, "", ""},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const QString file = File(QStringLiteral("pause%1.mp4").arg(++n));
        TTestFrameSource frames;
        TFFEncoder encoder;
        encoder.TriggerEventInMainThread = false;
        TEventLog log(encoder);
        ASSERT_NO_FATAL_FAILURE(AddPicturesAndSound(encoder, frames, c, "60/1", file));
        QElapsedTimer wall;
        wall.start();
        ASSERT_GE(encoder.Start(10), 0);
        TTonePlayer before, during;
        before.Start(440, 1.0);
        before.Finish();
        std::this_thread::sleep_for(LateSoundMargin);
        const int64_t recordedMs = wall.elapsed();
        encoder.Pause();
        flag.Set(1);
        QElapsedTimer paused;
        paused.start();
        during.Start(1000, 1.0);
        during.Finish();
        std::this_thread::sleep_for(LateSoundMargin);
        const int64_t pausedMs = paused.elapsed();
        encoder.Resume();
        flag.Set(0);
        std::this_thread::sleep_for(1000ms);
        // The recording ends when the stop is asked for; finishing the file takes a while more.
        const int64_t stoppedMs = wall.elapsed();
        encoder.Stop(true);
        const int64_t unpausedMs = recordedMs + (stoppedMs - recordedMs - pausedMs);
        ASSERT_EQ(log.Terminates().size(), 2u);
        EXPECT_FALSE(log.Terminates()[1].Exception)
            << log.Terminates()[1].ExceptionMsg.toStdString();

        const TProbe probe = Probe(file);
        ASSERT_TRUE(probe.Opened);
        EXPECT_NEAR(probe.Duration(), unpausedMs / 1000.0, 0.25);
        const QJsonObject video = probe.Stream("video");
        const QJsonObject audio = probe.Stream("audio");
        ASSERT_FALSE(audio.isEmpty());
        EXPECT_NEAR(StreamEnd(audio), StreamEnd(video), 0.040);
        const TSoundWindows w = AnalyseSound(file);
        EXPECT_GE(w.Tone440, 14); // at least 0.7 of its second
        EXPECT_EQ(w.Tone1000, 0); // played while paused
        EXPECT_LE(w.Other, 5);
    }
}

// Where the last packet of a file's first video or audio stream (AType "v" or "a") ends: an
// ASF stream's header gives the file's duration, not the stream's. AFrameS stands in for the
// duration of a packet without one.
double LastPacketEndS(const QString& AFile, const QString& AType, double AFrameS) {
    QByteArray packets;
    if (!RunTool("ffprobe",
                 {"-v", "error", "-select_streams", AType + ":0", "-show_entries",
                  "packet=pts_time,duration_time", "-of", "csv=p=0", AFile},
                 &packets))
        return -1;
    double end = -1;
    for (const QByteArray& line : packets.split('\n')) {
        const QList<QByteArray> fields = line.trimmed().split(',');
        bool timed = false, lasting = false;
        const double pts = fields.value(0).toDouble(&timed);
        const double duration = fields.value(1).toDouble(&lasting);
        if (timed)
            end = std::max(end, pts + (lasting && duration > 0 ? duration : AFrameS));
    }
    return end;
}

// A stop comes while sound captured just before it is still on its way from the sound server:
// that sound is kept, and the sound ends with the pictures, to within a few samples. WMA's
// last samples are whole only with a frame after them.
TEST_F(LiveInputs, SoundCapturedBeforeTheStopEndsWithThePictures) {
    KeepSinkRunning();
    SetTestCamera("testsrc2=size=320x240:rate=30");
    TPauseFlag flag;
    const TPicturesAndSound cases[] = {
        {"frames and default input", false, "audio=-1", GdiCaptureOptions(flag)},
        {"frames and default input, WMV", false, "audio=-1", GdiCaptureOptions(flag), "WMV"},
        {"camera with named input", true, "", ""},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const QString file = File(QStringLiteral("stop%1.%2").arg(++n).arg(c.Format.toLower()));
        TTestFrameSource frames;
        TFFEncoder encoder;
        encoder.TriggerEventInMainThread = false;
        TEventLog log(encoder);
        ASSERT_NO_FATAL_FAILURE(AddPicturesAndSound(encoder, frames, c, "30/1", file));
        ASSERT_GE(encoder.Start(10), 0);
        TTonePlayer player;
        player.Start(1000, 3.0);
        std::this_thread::sleep_for(1800ms);
        encoder.Stop(true);
        player.Finish();
        ASSERT_EQ(log.Terminates().size(), 2u);
        EXPECT_FALSE(log.Terminates()[1].Exception)
            << log.Terminates()[1].ExceptionMsg.toStdString();

        const double toneEnd = ToneEndS(file);
        ASSERT_GT(toneEnd, 0) << "no tone recorded";
        EXPECT_NEAR(toneEnd, LastPacketEndS(file, "v", 1.0 / 30), 0.005);
    }
}

// While the pause flag is set and the recording runs, the default input's sound is discarded:
// the span is silent and the file keeps its length, so sound and pictures stay together.
TEST_F(LiveInputs, PauseFlagDiscardsTheSound) {
    KeepSinkRunning();
    TPauseFlag flag;
    const QString file = File("flag.mp4");
    TTestFrameSource frames;
    TFFEncoder encoder;
    encoder.TriggerEventInMainThread = false;
    TEventLog log(encoder);
    ASSERT_NO_FATAL_FAILURE(
        AddFramesAndSound(encoder, frames, "audio=-1", GdiCaptureOptions(flag), file));
    QElapsedTimer wall;
    wall.start();
    ASSERT_GE(encoder.Start(10), 0);
    flag.Set(1);
    TTonePlayer discarded, kept;
    discarded.Start(1000, 1.0);
    discarded.Finish();
    std::this_thread::sleep_for(LateSoundMargin);
    flag.Set(0);
    kept.Start(440, 1.0);
    kept.Finish();
    std::this_thread::sleep_for(200ms);
    encoder.Stop(true);
    const double wallS = wall.elapsed() / 1000.0;
    ASSERT_EQ(log.Terminates().size(), 2u);
    EXPECT_FALSE(log.Terminates()[1].Exception);

    const TProbe probe = Probe(file);
    ASSERT_TRUE(probe.Opened);
    EXPECT_NEAR(probe.Duration(), wallS, 0.3);
    EXPECT_NEAR(StreamEnd(probe.Stream("audio")), StreamEnd(probe.Stream("video")), 0.040);
    const TSoundWindows w = AnalyseSound(File("flag.mp4"));
    EXPECT_EQ(w.Tone1000, 0);
    EXPECT_GE(w.Tone440, 14);
    // The kept tone sits where it was played: after the discarded second.
    EXPECT_GT(w.FirstToneS, 1.0);
}

// Sound that plays on through a pause is cut where the pause began and goes on where it
// ended: the file holds the tone for its length less the pause, in one piece.
TEST_F(LiveInputs, SoundPlayingThroughAPauseIsCutAtThePause) {
    KeepSinkRunning();
    const QString file = File("through.mp4");
    TTestFrameSource frames;
    TFFEncoder encoder;
    encoder.TriggerEventInMainThread = false;
    TEventLog log(encoder);
    ASSERT_NO_FATAL_FAILURE(
        AddFramesAndSound(encoder, frames, "audio=" + Monitor(), DshowOptions, file));
    ASSERT_GE(encoder.Start(10), 0);
    TTonePlayer tone;
    tone.Start(440, 3.0);
    std::this_thread::sleep_for(1000ms);
    encoder.Pause();
    QElapsedTimer paused;
    paused.start();
    std::this_thread::sleep_for(1000ms);
    const int64_t pausedMs = paused.elapsed();
    encoder.Resume();
    tone.Finish();
    std::this_thread::sleep_for(LateSoundMargin);
    encoder.Stop(true);
    ASSERT_EQ(log.Terminates().size(), 2u);
    EXPECT_FALSE(log.Terminates()[1].Exception);

    // The tone's length in the file, in 10 ms windows, and its gaps.
    constexpr int rate = 44100, window = rate / 100;
    const QVector<int16_t> samples = DecodeMono(file, rate);
    std::vector<bool> loud;
    for (int from = 0; from + window <= samples.size(); from += window) {
        double energy = 0;
        for (int i = from; i < from + window; ++i)
            energy += double(samples[i]) * samples[i];
        loud.push_back(std::sqrt(energy / window) >= 300);
    }
    const auto first = std::find(loud.begin(), loud.end(), true);
    const auto last = std::find(loud.rbegin(), loud.rend(), true).base();
    ASSERT_TRUE(first < last);
    EXPECT_NEAR((last - first) * 10, 3000 - pausedMs, 60);
    EXPECT_EQ(std::count(first, last, false), 0) << "windows of silence inside the tone";
}

// The configured test camera with the default sound input, as a camera recording with
// "WindowsDefaultDevices" is made: the file has the camera's 640 x 480 pictures at the -r
// rate and the sound, the video input hook sees every picture (32 bits, numbered from 1) and
// the first preview picture tells the camera's size, as the camera set-up's probe reads it.
TEST_F(LiveInputs, CameraHookPreviewAndFile) {
    const QString file = File("camera.wmv");
    TFFEncoder encoder;
    encoder.TriggerEventInMainThread = false;
    encoder.Preview = true;
    TEventLog log(encoder);
    std::mutex mutex;
    std::vector<int64_t> numbers;
    int hookWidth = 0, hookHeight = 0, hookBits = 0, previewWidth = 0, previewHeight = 0;
    encoder.OnVideoInputHook = [&](TFFEncoder&, THookInfo& AInfo) {
        std::lock_guard lock(mutex);
        numbers.push_back(AInfo.FrameNumber);
        hookWidth = AInfo.Bitmap->Width();
        hookHeight = AInfo.Bitmap->Height();
        hookBits = AInfo.Bitmap->BitsPerPixel();
    };
    encoder.OnPreviewBitmap = [&](TFFEncoder&, const TPreviewInfo& AInfo) {
        std::lock_guard lock(mutex);
        if (previewWidth == 0) {
            previewWidth = AInfo.Bitmap->Width();
            previewHeight = AInfo.Bitmap->Height();
        }
    };
    ASSERT_EQ(encoder.AddTask("video=" + CameraName, Options(DshowOptions)), 0)
        << encoder.LastErrMsg().toStdString();
    TPauseFlag flag;
    ASSERT_GE(encoder.AddInput(0, "audio=-1", Options(GdiCaptureOptions(flag))), 0)
        << encoder.LastErrMsg().toStdString();
    // The camera job's output options: no size piece, the rate piece, the input hook.
    ASSERT_GE(encoder.SetOutput(0, file,
                                Output("-c:a wmav2 -ac 2 -ar 44100 -b:a 128k -c:v msmpeg4 -b:v "
                                       "10000k -r 15/1",
                                       true)),
              0)
        << encoder.LastErrMsg().toStdString();
    ASSERT_GE(encoder.Start(10), 0);
    std::this_thread::sleep_for(2s);
    encoder.Stop(true);
    ASSERT_EQ(log.Terminates().size(), 2u);
    EXPECT_FALSE(log.Terminates()[1].Exception) << log.Terminates()[1].ExceptionMsg.toStdString();

    std::lock_guard lock(mutex);
    EXPECT_NEAR(double(numbers.size()), 30, 4);
    for (size_t i = 0; i < numbers.size(); ++i)
        ASSERT_EQ(numbers[i], int64_t(i + 1));
    EXPECT_EQ(hookWidth, 640);
    EXPECT_EQ(hookHeight, 480);
    EXPECT_EQ(hookBits, 32);
    EXPECT_EQ(previewWidth, 640);
    EXPECT_EQ(previewHeight, 480);

    const TProbe probe = Probe(file);
    ASSERT_TRUE(probe.Opened);
    const QJsonObject v = probe.Stream("video");
    EXPECT_EQ(v.value("width").toInt(), 640);
    EXPECT_EQ(v.value("height").toInt(), 480);
    EXPECT_NEAR(Rate(v.value("r_frame_rate").toString()), 15.0, 0.01);
    EXPECT_NEAR(CountVideoFrames(file), int(numbers.size()), 2);
    // The sound covers the recording: where the recording stopped, the streams end within
    // about a picture's time (67 ms here) and a sound frame's (46 ms) of each other.
    EXPECT_EQ(probe.Stream("audio").value("codec_name").toString(), "wmav2");
    EXPECT_NEAR(LastPacketEndS(file, "a", 0), LastPacketEndS(file, "v", 1.0 / 15), 0.15);
}

// A camera that ends, a sound server that is killed or stops answering: the task ends with
// an exception that names the device within a few seconds, and the file is closed and plays.
TEST_F(LiveInputs, DevicesThatFailMidRecordingEndTheTask) {
    enum class TFault { CameraEnds, ServerKilled, ServerFrozen };
    const struct {
        const char* What;
        TFault Fault;
        QString Expected;
    } cases[] = {
        {"camera ends", TFault::CameraEnds, CameraName},
        {"server killed", TFault::ServerKilled, "sound server"},
        {"server frozen", TFault::ServerFrozen, "delivered no sound"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const QString file = File(QStringLiteral("fault%1.wmv").arg(int(c.Fault)));
        std::unique_ptr<TPrivateSoundServer> server;
        TTestFrameSource frames;
        TFFEncoder encoder;
        encoder.TriggerEventInMainThread = false;
        TEventLog log(encoder);
        if (c.Fault == TFault::CameraEnds) {
            SetTestCamera("testsrc2=size=320x240:rate=15:duration=1");
            ASSERT_EQ(encoder.AddTask("video=" + CameraName, Options(DshowOptions)), 0)
                << encoder.LastErrMsg().toStdString();
        } else {
            server = std::make_unique<TPrivateSoundServer>(
                File(QStringLiteral("pulse%1").arg(int(c.Fault))));
            ASSERT_TRUE(server->Ready());
            ASSERT_EQ(encoder.AddTask(frames.Adapter.IdText(), FrameInputOptions("15/1", 320, 240)),
                      0);
            ASSERT_GE(
                encoder.AddInput(
                    0, QStringLiteral("audio=Monitor of %1").arg(TPrivateSoundServer::Description),
                    Options(DshowOptions)),
                0)
                << encoder.LastErrMsg().toStdString();
        }
        ASSERT_GE(
            encoder.SetOutput(0, file, Output(RecorderOutputOptions("WMV", "320x240", "15/1"))), 0);
        ASSERT_GE(encoder.Start(10), 0);
        std::this_thread::sleep_for(1s);
        QElapsedTimer timer;
        timer.start();
        if (c.Fault == TFault::ServerKilled)
            server->Kill();
        else if (c.Fault == TFault::ServerFrozen)
            server->Freeze();
        EXPECT_TRUE(log.WaitForEnd(8000));
        EXPECT_LT(timer.elapsed(), c.Fault == TFault::ServerFrozen ? 5000 : 2000);
        encoder.Stop(true);
        const auto ends = log.Terminates();
        ASSERT_EQ(ends.size(), 2u);
        EXPECT_TRUE(ends[1].Exception);
        EXPECT_TRUE(ends[1].ExceptionMsg.contains(c.Expected))
            << ends[1].ExceptionMsg.toStdString();
        const TProbe probe = Probe(file);
        ASSERT_TRUE(probe.Opened);
        EXPECT_GT(CountVideoFrames(file), 5);
        server.reset();
    }
}

// Without a sound server, sound inputs fail at once with a clear message.
TEST_F(LiveInputs, NoSoundServer) {
    const QByteArray oldServer = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", ("unix:" + File("nowhere/native")).toUtf8());
    const struct {
        QString Name;
        QString Options;
        QString Expected;
    } cases[] = {
        {"audio=-1", "-f gdicapture -ar 44100 -ac 2 -sample_fmt s16", "sound server"},
        {"audio=" + Monitor(), DshowOptions, "the sound server does not run"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name.toStdString());
        TTestFrameSource frames;
        TFFEncoder encoder;
        ASSERT_EQ(encoder.AddTask(frames.Adapter.IdText(), FrameInputOptions("15/1", 160, 120)), 0);
        QElapsedTimer timer;
        timer.start();
        EXPECT_LT(encoder.AddInput(0, c.Name, Options(c.Options)), 0);
        EXPECT_LT(timer.elapsed(), 4000);
        EXPECT_TRUE(encoder.LastErrMsg().contains(c.Expected))
            << encoder.LastErrMsg().toStdString();
    }
    qputenv("PULSE_SERVER", oldServer);
}

// An exception on the sound capture thread (memory running out while the sound is processed)
// ends the input with an error; it never leaves the thread, where it would end the program.
TEST_F(LiveInputs, AnExceptionOnTheSoundThreadEndsTheInputWithAnError) {
    QString error;
    std::unique_ptr<TPulseSource> source =
        TPulseSource::Open(QString(), "Faulty input", {}, nullptr, error);
    ASSERT_TRUE(source) << error.toStdString();
    std::atomic<int> calls{0};
    source->SetDeliverHookForTesting([&calls] {
        if (++calls == 3)
            throw std::bad_alloc();
    });
    std::vector<std::unique_ptr<TLiveSource>> sources;
    sources.push_back(std::move(source));
    TLiveInput input("Faulty input", std::move(sources));
    ASSERT_TRUE(input.SelectStreams({0}, error));
    TTaskControl control;
    input.Begin(control, 0);
    TInputFrame frame;
    TReadResult r = TReadResult::Frame;
    QElapsedTimer timer;
    timer.start();
    while (r == TReadResult::Frame && timer.elapsed() < 10000)
        r = input.Read(frame, error);
    EXPECT_EQ(r, TReadResult::Error);
    EXPECT_TRUE(error.contains("Faulty input")) << error.toStdString();
    EXPECT_TRUE(error.contains("bad_alloc")) << error.toStdString();
    EXPECT_EQ(calls, 3); // the capture ended at the exception
    input.End();
}
