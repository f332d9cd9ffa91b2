#include "engine/recording_job.h"
#include "lang/public_texts.h"
#include "media/frame_canvas.h"
#include "media/sound_mix_devices.h"
#include "support/test_tools.h"

#include <QRegularExpression>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>

// Recordings with live inputs: the sound of the test sound server (a tone played into its
// null sink, whose monitor is the default input) and the test camera (a generated picture).

namespace {

const QString CameraName = QStringLiteral("Marowen Test Camera");

QString Monitor() {
    return "Monitor of " + qEnvironmentVariable("MAROWEN_TEST_SINK_DESCRIPTION");
}

// A 1000 Hz tone played into the test sink for the whole recording, and silence with a short
// latency under it so that the idle null sink feeds its monitor in small blocks.
class TToneInSink {
public:
    explicit TToneInSink(const QString& folder) {
        const QString file = folder + "/tone.wav";
        EXPECT_TRUE(RunFfmpeg({"-f", "lavfi", "-i", "sine=frequency=1000:duration=10", "-ac", "2",
                               "-ar", "44100", file}));
        const QString sink = "--device=" + qEnvironmentVariable("MAROWEN_TEST_SINK");
        EXPECT_TRUE(FKeeper.Start("pacat", {"--playback", "--latency-msec=20", sink, "/dev/zero"}));
        EXPECT_TRUE(FTone.Start("paplay", {sink, file}));
        // A freshly started player's tone reaches the sink's monitor up to a second and a half
        // later on a busy machine; recordings start after it is steady.
        QTest::qWait(2000);
    }

private:
    TChildProcess FKeeper;
    TChildProcess FTone;
};

// How many 50 ms windows of the file's sound carry the 1000 Hz tone.
int ToneWindows(const QString& file) {
    constexpr int rate = 44100, window = rate / 20;
    const QVector<int16_t> samples = DecodeMono(file, rate);
    int tone = 0;
    for (int from = 0; from + window <= samples.size(); from += window)
        if (ToneShare(samples, rate, from, from + window, 1000) > 0.5)
            ++tone;
    return tone;
}

double StreamDuration(const QJsonObject& stream) {
    return stream.value("duration").toString().toDouble();
}

class RecordingJobLive : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FDir.isValid());
        PublicTexts = TPublicTexts();
        FRequest.StoreDir = FDir.path();
        FRequest.FrameRate = 10;
        FRequest.Record = {0, 0, 320, 240};
        FRequest.CameraDevice = CameraName;
        qputenv("MAROWEN_TEST_CAMERA", (CameraName + "|testsrc2=size=640x480:rate=30").toUtf8());
    }
    QTemporaryDir FDir = MakeScratchDir();
    TRecordingRequest FRequest;
};

} // namespace

TEST_F(RecordingJobLive, SoundAndCameraInputsByRecordModeAndAudioValue) {
    const struct {
        const char* name;
        int mode;
        QString audio;
        bool sound;
    } cases[] = {
        {"screen, default input", 0, "WindowsDefaultDevices", true},
        {"screen, named input", 0, Monitor(), true},
        {"camera without sound", 3, "Disble", false},
        {"camera, default input", 3, "WindowsDefaultDevices", true},
        {"camera, named input", 3, Monitor(), true},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TToneInSink tone(FDir.path());
        FRequest.Mode = TRecordMode(c.mode);
        FRequest.AudioDevice = c.audio;
        const QString file = FDir.filePath(QString("live-%1.wmv").arg(++index));
        FRequest.OutputFileName = file;

        TRecordingJob job;
        std::atomic<int> pictures{0}, wrongPictures{0};
        std::atomic<bool> ended{false}, failed{false};
        job.OnVideoInputHook = [&](THookInfo& hook) {
            if (!hook.Bitmap || hook.Bitmap->Width() != 640 || hook.Bitmap->Height() != 480 ||
                hook.FrameNumber != pictures + 1)
                ++wrongPictures;
            ++pictures;
        };
        job.OnTerminate = [&](const TTerminateInfo& info) {
            failed = info.Exception;
            ended = true;
        };
        ASSERT_TRUE(job.Start(FRequest)) << job.LastError().Text.toStdString();
        QTest::qWait(3000);
        job.Stop(true);
        ASSERT_TRUE(ended);
        EXPECT_FALSE(failed);

        const TProbe probe = Probe(file);
        ASSERT_TRUE(probe.Opened);
        const QJsonObject video = probe.Stream("video");
        EXPECT_EQ(video.value("width").toInt(), c.mode == 3 ? 640 : 320);
        EXPECT_EQ(video.value("height").toInt(), c.mode == 3 ? 480 : 240);
        EXPECT_EQ(probe.Stream("audio").isEmpty(), !c.sound);
        if (c.sound) {
            EXPECT_EQ(probe.Stream("audio").value("codec_name").toString(), "wmav2");
            // The sound comes from the device that was asked for. (How soon a live input's
            // sound starts on a busy machine is the live inputs' own matter.)
            EXPECT_GE(ToneWindows(file), 5) << "the tone is heard";
            EXPECT_GT(StreamDuration(probe.Stream("audio")), 2.0) << "sound for the whole file";
        }
        if (c.mode == 3) {
            EXPECT_GE(pictures, 10) << "the preview sees the camera's pictures";
            EXPECT_EQ(wrongPictures, 0);
        } else {
            EXPECT_EQ(pictures, 0);
        }
    }
}

TEST_F(RecordingJobLive, DefaultInputThatCannotOpenGivesItsCode) {
    const QByteArray server = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", ("unix:" + FDir.filePath("nowhere/native")).toUtf8());
    const struct {
        int mode;
        int code;
    } cases[] = {{0, 1006}, {3, 1004}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        FRequest.Mode = TRecordMode(c.mode);
        FRequest.AudioDevice = "WindowsDefaultDevices";
        FRequest.OutputFileName = FDir.filePath(QString("none-%1.wmv").arg(c.mode));
        TRecordingJob job;
        EXPECT_FALSE(job.Start(FRequest));
        EXPECT_EQ(job.LastError().Code, c.code);
        EXPECT_EQ(job.LastError().Text, QString("Error Code:%1.").arg(c.code));
        EXPECT_FALSE(job.LastError().EncoderMessage.isEmpty());
        EXPECT_FALSE(job.Working());
        EXPECT_FALSE(QFile::exists(FRequest.OutputFileName));
    }
    qputenv("PULSE_SERVER", server);
}

namespace {

// A source's volume in percent (its first channel), -1 when it cannot be read.
int SourceVolume(const QString& source) {
    QByteArray out;
    if (!RunTool("pactl", {"get-source-volume", source}, &out, 5000))
        return -1;
    const QRegularExpressionMatch m = QRegularExpression(R"((\d+)%)").match(QString(out));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

void SetSourceVolume(const QString& source, int percent) {
    EXPECT_TRUE(RunTool("pactl", {"set-source-volume", source, QString("%1%").arg(percent)},
                        nullptr, 5000));
}

} // namespace

// A second sound input is recorded together with the first, in screen and camera recordings
// alike: the file's one sound track holds both tones. The volume fix-up raises each named
// input that was chosen and leaves the default input (as with one input) and every input that
// was not chosen as they were.
TEST_F(RecordingJobLive, SecondSoundInputIsMixedInAndOnlyChosenInputsAreRaised) {
    TMixDevices mix;
    ASSERT_TRUE(mix.Loaded());
    const QString microphone = QString(TMixDevices::MicrophoneSink) + ".monitor";
    const QString testMonitor = qEnvironmentVariable("MAROWEN_TEST_SINK") + ".monitor";
    const QString unchosen = QString(TMixDevices::SystemSink) + ".monitor";
    const struct {
        const char* name;
        int mode;
        QString audio, second;
        int testMonitorVolume; // after the start: 100 or 30
    } cases[] = {
        {"screen, monitor and microphone", 0, Monitor(), TMixDevices::Microphone(), 100},
        {"camera, default input and microphone", 3, "WindowsDefaultDevices",
         TMixDevices::Microphone(), 30},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& source : {microphone, testMonitor, unchosen})
            SetSourceVolume(source, 30);
        TToneInSink tone(FDir.path());
        FRequest.Mode = TRecordMode(c.mode);
        FRequest.AudioDevice = c.audio;
        FRequest.SecondAudioDevice = c.second;
        const QString file = FDir.filePath(QString("two-%1.wmv").arg(++index));
        FRequest.OutputFileName = file;
        TRecordingJob job;
        std::atomic<bool> ended{false}, failed{false};
        QStringList notices;
        job.OnTerminate = [&](const TTerminateInfo& info) {
            failed = info.Exception;
            notices = info.Notices;
            ended = true;
        };
        ASSERT_TRUE(job.Start(FRequest)) << job.LastError().Text.toStdString();
        EXPECT_EQ(SourceVolume(microphone), 100);
        EXPECT_EQ(SourceVolume(testMonitor), c.testMonitorVolume);
        EXPECT_EQ(SourceVolume(unchosen), 30);
        QTest::qWait(3000);
        job.Stop(true);
        ASSERT_TRUE(ended);
        EXPECT_FALSE(failed);
        EXPECT_TRUE(notices.isEmpty()) << notices.join('\n').toStdString();

        const TProbe probe = Probe(file);
        ASSERT_TRUE(probe.Opened);
        EXPECT_EQ(probe.Stream("audio").value("codec_name").toString(), "wmav2");
        EXPECT_GT(FileToneLevel(file, 440, 0.5, 2.5), 0.2) << "the microphone";
        // The tone as played when its input was raised; left at 30 % (about -31 dB, the
        // volume being cubic) it is still there, far below.
        const double played = FileToneLevel(FDir.filePath("tone.wav"), 1000, 1.0, 2.5);
        const double level = Decibels(FileToneLevel(file, 1000, 0.5, 2.5) / played);
        if (c.testMonitorVolume == 100) {
            EXPECT_NEAR(level, 0, 1.0) << "the tone in the test sink";
        } else {
            EXPECT_LT(level, -20) << "the default input was raised";
            EXPECT_GT(level, -45) << "the tone in the test sink";
        }
    }
    for (const QString& source : {microphone, testMonitor})
        SetSourceVolume(source, 100);
}
