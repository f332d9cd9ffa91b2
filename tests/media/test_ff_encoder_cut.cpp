/*
 * Makes tones of known pitch and length with ffmpeg, runs them through the encoder and decodes
 * what comes out. The number of samples shows how long the segment is, and the pitch shows which
 * part of the input it came from. The cutting tests go through the fixture's Cut, which passes
 * output options only; the pacing test drives the encoder itself, as its option belongs to the
 * input.
 */
#include "media_test_support.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace {

// The ringtone maker's output options for a segment.
QString RingtoneOptions(const QString& AStart, const QString& ALength) {
    return QStringLiteral(" -ac 2 -ar 44100 -c:a libmp3lame -b:a 320k -ss %1 -t %2")
        .arg(AStart, ALength);
}

// MP3 is written in whole frames, so a length may be off by up to one of them: 1152 samples, about
// 26 ms at 44100 Hz.
constexpr int Mp3FrameSamples = 1152;

class Cutting : public ::testing::Test {
protected:
    void SetUp() override {
        // Made here and not in the member's initializer, so that a failed ASSERT keeps the test
        // body from running without a folder.
        Dir = std::make_unique<QTemporaryDir>(MakeScratchDir());
        ASSERT_TRUE(Dir->isValid());
    }

    TTerminateInfo Cut(const QString& AInput, const QString& AOutput, const QString& AOptions,
                       std::vector<TEventLog::TProgressEntry>* AProgress = nullptr) {
        return EncodeFile(AInput, AOutput, OutputOptions(AOptions), AProgress);
    }

    std::unique_ptr<QTemporaryDir> Dir;
};

} // namespace

TEST_F(Cutting, RingtoneOptionsGiveA320kStereoMp3OfTheSegment) {
    const QString input = Dir->filePath("tone.wav");
    ASSERT_TRUE(RunFfmpeg({"-f", "lavfi", "-i", "sine=f=1000:r=44100:d=100", "-ac", "2", input}));
    const QString ring = Dir->filePath("tone_ring.mp3");
    std::vector<TEventLog::TProgressEntry> progress;
    const TTerminateInfo end = Cut(input, ring, RingtoneOptions("65.5", "30"), &progress);
    ASSERT_FALSE(end.Exception) << end.ExceptionMsg.toStdString();
    EXPECT_TRUE(end.Finished);

    const TProbe probe = Probe(ring);
    ASSERT_TRUE(probe.Opened);
    EXPECT_EQ(probe.Format.value("format_name").toString(), "mp3");
    const QJsonObject a = probe.Stream("audio");
    EXPECT_EQ(a.value("codec_name").toString(), "mp3");
    EXPECT_EQ(a.value("sample_rate").toString(), "44100");
    EXPECT_EQ(a.value("channels").toInt(), 2);
    EXPECT_NEAR(a.value("bit_rate").toString().toDouble(), 320000, 3200);
    EXPECT_TRUE(probe.Stream("video").isEmpty());
    const QVector<int16_t> samples = DecodeMono(ring, 44100);
    // 30 s are 1323000 samples, give or take one MP3 frame.
    EXPECT_NEAR(samples.size(), 30 * 44100, Mp3FrameSamples);
    EXPECT_NEAR(ToneFrequency(samples, 44100, 1, 29), 1000, 5);

    // The maker's progress: what was written and how much of the segment.
    ASSERT_FALSE(progress.empty());
    // In microseconds, and of the segment: 30 s, not the 100 s of the input.
    EXPECT_EQ(progress.back().Info.TotalDuration, 30000000);
    EXPECT_NEAR(progress.back().Info.CurrentDuration, 30000000, 30000);
    // 320 kbit/s are 40000 bytes a second, so 30 s come to 1200000 bytes.
    EXPECT_NEAR(progress.back().Info.CurrentSize, 30 * 40000, 20000);
}

// "-ss 2400" in a 60-minute file starts at 40:00 exactly: the tone there is 880 Hz for half a
// second between 440 Hz on both sides.
TEST_F(Cutting, AFortyMinuteStartIsNotDistorted) {
    const QString input = Dir->filePath("hour.wav");
    // The three parts add up to the hour: 2400 + 0.5 + 1199.5 = 3600 s.
    ASSERT_TRUE(
        RunFfmpeg({"-f", "lavfi", "-i", "sine=f=440:r=8000:d=2400", "-f", "lavfi", "-i",
                   "sine=f=880:r=8000:d=0.5", "-f", "lavfi", "-i", "sine=f=440:r=8000:d=1199.5",
                   "-filter_complex", "[0][1][2]concat=n=3:v=0:a=1", input}));
    ASSERT_NEAR(Probe(input).Duration(), 3600, 0.01);
    const QString ring = Dir->filePath("hour_ring.mp3");
    const TTerminateInfo end = Cut(input, ring, RingtoneOptions("2400", "2"));
    ASSERT_FALSE(end.Exception) << end.ExceptionMsg.toStdString();

    const QVector<int16_t> samples = DecodeMono(ring, 8000);
    // One MP3 frame is 8000 * 1152 / 44100 = 208 samples at this rate; the 1 makes up for the
    // integer division.
    EXPECT_NEAR(samples.size(), 2 * 8000, 8000 * Mp3FrameSamples / 44100 + 1);
    // A start more than 20 ms early or late would bring 440 Hz into this window.
    EXPECT_NEAR(ToneFrequency(samples, 8000, 0.02, 0.48), 880, 20);
    EXPECT_NEAR(ToneFrequency(samples, 8000, 0.52, 1.9), 440, 10);
}

// A segment that runs past the end of the input ends with the input.
TEST_F(Cutting, ASegmentBeyondTheEndStopsAtTheEnd) {
    const QString input = Dir->filePath("short.wav");
    ASSERT_TRUE(RunFfmpeg({"-f", "lavfi", "-i", "sine=f=500:r=22050:d=10", input}));
    const QString ring = Dir->filePath("short_ring.mp3");
    const TTerminateInfo end = Cut(input, ring, RingtoneOptions("7", "10"));
    ASSERT_FALSE(end.Exception) << end.ExceptionMsg.toStdString();
    EXPECT_TRUE(end.Finished);
    const QVector<int16_t> samples = DecodeMono(ring, 44100);
    // Of the 10 s asked for, only 7 to 10 s exist. The count is at the output's 44100 Hz, twice
    // the input's rate.
    EXPECT_NEAR(samples.size(), 3 * 44100, Mp3FrameSamples);
    EXPECT_NEAR(ToneFrequency(samples, 44100, 0.5, 2.5), 500, 5);
}

// "-re" reads a file at the pace of the recording clock, not as fast as it can.
TEST_F(Cutting, RealTimeInputIsReadAtItsOwnPace) {
    const QString input = Dir->filePath("paced.wav");
    ASSERT_TRUE(RunFfmpeg({"-f", "lavfi", "-i", "sine=f=500:r=22050:d=1.5", input}));
    TFFEncoder encoder;
    encoder.TriggerEventInMainThread = false;
    TEventLog log(encoder);
    TInputOptions in;
    in.Options = "-re";
    ASSERT_EQ(encoder.AddTask(input, in), 0) << encoder.LastErrMsg().toStdString();
    TOutputOptions out;
    out.Options = "-c:a libmp3lame";
    ASSERT_GE(encoder.SetOutput(0, Dir->filePath("paced.mp3"), out), 0);
    QElapsedTimer timer;
    timer.start();
    ASSERT_GE(encoder.Start(1), 0);
    ASSERT_TRUE(log.WaitForEnd());
    // The input lasts 1.5 s; 200 ms are allowed for an early end. A slow machine cannot fail this,
    // as there is no upper limit.
    EXPECT_GE(timer.elapsed(), 1300);
    EXPECT_FALSE(log.Terminates().back().Exception);
}
