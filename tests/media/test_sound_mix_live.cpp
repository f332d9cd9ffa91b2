#include "media/live_input.h"
#include "media_test_support.h"
#include "sound_mix_devices.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <thread>

// Two sound inputs of one recording, mixed into its one sound track, on the sound server of
// scripts/test: a 440 Hz "microphone" and a "system sound" sink that plays 1 kHz tones.

namespace {

using namespace std::chrono_literals;

constexpr int Rate = 44100;
const QString DshowOptions = QStringLiteral("-f dshow -fpsprobesize 0 -probesize 32");
// What a tone played into a sink may take to come back from its monitor on a loaded machine.
constexpr auto LateSoundMargin = 1500ms;

TInputOptions Options(const QString& AText) {
    TInputOptions o;
    o.Options = AText;
    return o;
}

double StreamStart(const QJsonObject& AStream) {
    return AStream.value("start_time").toString().toDouble();
}
double StreamEnd(const QJsonObject& AStream) {
    return StreamStart(AStream) + AStream.value("duration").toString().toDouble();
}

// Where a tone first reaches half its level, in 20 ms steps from the file's start; -1 never.
double ToneOnsetS(const QVector<int16_t>& ASamples, double AFrequency, double ALevel) {
    for (double t = 0; t + 0.04 <= ASamples.size() / double(Rate); t += 0.02)
        if (ToneLevel(ASamples, Rate, AFrequency, t, t + 0.04) >= ALevel / 2)
            return t;
    return -1;
}

// The tone's level against ALevel in dB for each 250 ms of the file, for messages.
std::string Windows(const QVector<int16_t>& ASamples, double AFrequency, double ALevel) {
    QString text = QStringLiteral("dB per 250 ms:");
    for (double t = 0; t + 0.25 <= ASamples.size() / double(Rate); t += 0.25)
        text += QStringLiteral(" %1").arg(
            Decibels(ToneLevel(ASamples, Rate, AFrequency, t, t + 0.25) / ALevel), 0, 'f', 1);
    return text.toStdString();
}

class SoundMix : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariable("MAROWEN_TEST_SINK").isEmpty())
            GTEST_SKIP() << "needs the sound server of scripts/test";
        ASSERT_TRUE(FDir.isValid());
        FDevices = std::make_unique<TMixDevices>();
        ASSERT_TRUE(FDevices->Loaded());
    }
    void TearDown() override { FDevices.reset(); }
    QString File(const QString& AName) const { return FDir.filePath(AName); }

    // A recording of 320x240 pictures at 30 a second with the microphone and the system sound
    // into an MP4; its events come on the encoder's workers.
    struct TMixRecording {
        TMixRecording() { Encoder.TriggerEventInMainThread = false; }
        TTestFrameSource Frames;
        TFFEncoder Encoder;
        TEventLog Log{Encoder};
        QElapsedTimer Wall; // from the start
    };
    void StartRecording(TMixRecording& ARecording, const QString& AFile) {
        TFFEncoder& encoder = ARecording.Encoder;
        ASSERT_EQ(encoder.AddTask(ARecording.Frames.Adapter.IdText(),
                                  FrameInputOptions("30/1", 320, 240)),
                  0);
        for (const QString& device : {TMixDevices::Microphone(), TMixDevices::System()})
            ASSERT_GE(encoder.AddInput(0, "audio=" + device, Options(DshowOptions)), 0)
                << encoder.LastErrMsg().toStdString();
        TOutputOptions output;
        output.Options = RecorderOutputOptions("MP4", "320x240", "30/1");
        ASSERT_GE(encoder.SetOutput(0, AFile, output), 0) << encoder.LastErrMsg().toStdString();
        ARecording.Wall.start();
        ASSERT_GE(encoder.Start(10), 0);
    }

    QTemporaryDir FDir = MakeScratchDir();
    std::unique_ptr<TMixDevices> FDevices;
};

} // namespace

// The one sound track holds both tones at the levels they were played at (within 1 dB), and
// both from the first pictures on.
TEST_F(SoundMix, BothTonesAtTheirLevelsFromTheFirstPicture) {
    const double microphone = FDevices->MicrophoneReference(FDir.path(), 440);
    FDevices->Play(1000, 8.0, FDir.path());
    const double system = FileToneLevel(File("play-1000-8.wav"), 1000, 1.0, 2.0);
    ASSERT_GT(microphone, 0.1);
    ASSERT_GT(system, 0.05);
    std::this_thread::sleep_for(500ms);

    const QString file = File("both.mp4");
    TMixRecording recording;
    ASSERT_NO_FATAL_FAILURE(StartRecording(recording, file));
    TFFEncoder& encoder = recording.Encoder;
    TEventLog& log = recording.Log;
    std::this_thread::sleep_for(3s);
    encoder.Stop(true);
    ASSERT_EQ(log.Terminates().size(), 2u);
    EXPECT_FALSE(log.Terminates()[1].Exception) << log.Terminates()[1].ExceptionMsg.toStdString();
    EXPECT_TRUE(log.Terminates()[1].Notices.isEmpty());

    const TProbe probe = Probe(file);
    ASSERT_TRUE(probe.Opened);
    const QJsonObject video = probe.Stream("video"), audio = probe.Stream("audio");
    ASSERT_FALSE(audio.isEmpty());
    const QVector<int16_t> samples = DecodeMono(file, Rate);
    EXPECT_NEAR(Decibels(ToneLevel(samples, Rate, 440, 1.0, 2.5) / microphone), 0, 1.0)
        << Windows(samples, 440, microphone);
    EXPECT_NEAR(Decibels(ToneLevel(samples, Rate, 1000, 1.0, 2.5) / system), 0, 1.0)
        << Windows(samples, 1000, system);
    // The decoded samples start where the first stream starts.
    const double first = std::min(StreamStart(video), StreamStart(audio));
    for (const auto& [frequency, level] : {std::pair{440.0, microphone}, {1000.0, system}}) {
        SCOPED_TRACE(frequency);
        const double onset = ToneOnsetS(samples, frequency, level);
        ASSERT_GE(onset, 0) << "never heard";
        EXPECT_LE(first + onset - StreamStart(video), 0.1) << "starts with the pictures";
    }
    EXPECT_NEAR(StreamEnd(audio), StreamEnd(video), 0.040);
}

// A pause leaves both inputs' sound out: what the system sound plays meanwhile is not in the
// file, the microphone's sine goes on without a gap, and sound and pictures keep their length.
TEST_F(SoundMix, PauseLeavesBothOut) {
    const QString file = File("pause.mp4");
    TMixRecording recording;
    ASSERT_NO_FATAL_FAILURE(StartRecording(recording, file));
    TFFEncoder& encoder = recording.Encoder;
    TEventLog& log = recording.Log;
    FDevices->Play(1000, 1.0, FDir.path());
    FDevices->Finish();
    std::this_thread::sleep_for(LateSoundMargin);
    encoder.Pause();
    QElapsedTimer paused;
    paused.start();
    FDevices->Play(1500, 1.0, FDir.path());
    FDevices->Finish();
    std::this_thread::sleep_for(LateSoundMargin);
    const int64_t pausedMs = paused.elapsed();
    encoder.Resume();
    std::this_thread::sleep_for(1000ms);
    const int64_t stoppedMs = recording.Wall.elapsed();
    encoder.Stop(true);
    ASSERT_EQ(log.Terminates().size(), 2u);
    EXPECT_FALSE(log.Terminates()[1].Exception) << log.Terminates()[1].ExceptionMsg.toStdString();

    const TProbe probe = Probe(file);
    ASSERT_TRUE(probe.Opened);
    const QJsonObject video = probe.Stream("video"), audio = probe.Stream("audio");
    EXPECT_NEAR(probe.Duration(), (stoppedMs - pausedMs) / 1000.0, 0.25);
    EXPECT_NEAR(StreamEnd(audio), StreamEnd(video), 0.040);
    const QVector<int16_t> samples = DecodeMono(file, Rate);
    const double seconds = samples.size() / double(Rate);
    const double played = ToneLevel(samples, Rate, 1000, 0, seconds);
    EXPECT_GT(played, 0.01) << "the tone before the pause";
    EXPECT_LT(ToneLevel(samples, Rate, 1500, 0, seconds), played / 20)
        << "the tone played during the pause";
    // The sine in every 100 ms from 0.2 s on, across where the pause was.
    int quiet = 0;
    for (double t = 0.2; t + 0.1 <= seconds; t += 0.1)
        quiet += ToneLevel(samples, Rate, 440, t, t + 0.1) < 0.2;
    EXPECT_EQ(quiet, 0);
}

// The system sound's device goes away mid-recording: the recording goes on with the
// microphone to its end, and the report tells once which input was lost.
TEST_F(SoundMix, ARemovedSecondDeviceLeavesTheFirstRecording) {
    const QString file = File("removed.mp4");
    TMixRecording recording;
    ASSERT_NO_FATAL_FAILURE(StartRecording(recording, file));
    TFFEncoder& encoder = recording.Encoder;
    TEventLog& log = recording.Log;
    std::this_thread::sleep_for(1500ms);
    FDevices->RemoveSystem();
    std::this_thread::sleep_for(2000ms);
    const double wallS = recording.Wall.elapsed() / 1000.0;
    EXPECT_EQ(log.Terminates().size(), 0u) << "ended early";
    encoder.Stop(true);
    const auto ends = log.Terminates();
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_FALSE(ends[1].Exception) << ends[1].ExceptionMsg.toStdString();
    ASSERT_EQ(ends[1].Notices.size(), 1);
    EXPECT_TRUE(ends[1].Notices[0].contains(TMixDevices::SystemName))
        << ends[1].Notices[0].toStdString();

    const TProbe probe = Probe(file);
    ASSERT_TRUE(probe.Opened);
    const QJsonObject video = probe.Stream("video"), audio = probe.Stream("audio");
    EXPECT_NEAR(probe.Duration(), wallS, 0.3);
    EXPECT_NEAR(StreamEnd(audio), StreamEnd(video), 0.040);
    const QVector<int16_t> samples = DecodeMono(file, Rate);
    const double seconds = samples.size() / double(Rate);
    EXPECT_GT(ToneLevel(samples, Rate, 440, seconds - 1.0, seconds - 0.1), 0.2)
        << "the microphone to the end";
}
