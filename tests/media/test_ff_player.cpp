#include "media/ff_player.h"
#include "support/test_tools.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

// The player against the private sound server of the test run: what it plays goes to the
// null sink (the default sink), and is heard on the sink's monitor.

namespace {

QString MonitorSource() {
    return qEnvironmentVariable("MAROWEN_TEST_SINK") + QStringLiteral(".monitor");
}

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

// What a player raised, with when (ms since the log was made).
struct TPlayerLog {
    explicit TPlayerLog(TFFPlayer& APlayer) {
        FTimer.start();
        APlayer.OnFileOpen = [this](TFFPlayer&, int64_t ADuration, int AWidth, int AHeight, int,
                                    int) {
            ++Opens;
            Duration = ADuration;
            Width = AWidth;
            Height = AHeight;
        };
        APlayer.OnPosition = [this](TFFPlayer&, int64_t APosition) {
            Positions.push_back({APosition, FTimer.elapsed()});
        };
        APlayer.OnState = [this](TFFPlayer&, TPlayState AState) { States.push_back(AState); };
        APlayer.OnSoundOff = [this](TFFPlayer&, const QString& AReason) {
            SoundOff.push_back(AReason);
        };
    }
    struct TPosition {
        int64_t Us;
        int64_t AtMs;
    };
    int Opens = 0;
    int64_t Duration = -1;
    int Width = -1;
    int Height = -1;
    std::vector<TPosition> Positions;
    std::vector<TPlayState> States;
    QStringList SoundOff;
    bool Has(TPlayState AState) const {
        return std::find(States.begin(), States.end(), AState) != States.end();
    }

private:
    QElapsedTimer FTimer;
};

class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Dir = std::make_unique<QTemporaryDir>(MakeScratchDir());
        ASSERT_TRUE(Dir->isValid());
    }
    QString Tone(int AFrequency, double ASeconds, int ARate = 44100) {
        const QString file = Dir->filePath(
            QStringLiteral("tone-%1-%2-%3.wav").arg(AFrequency).arg(ASeconds).arg(ARate));
        EXPECT_TRUE(RunFfmpeg({"-f", "lavfi", "-i",
                               QStringLiteral("sine=frequency=%1:duration=%2:sample_rate=%3")
                                   .arg(AFrequency)
                                   .arg(ASeconds)
                                   .arg(ARate),
                               "-ac", "2", file}));
        return file;
    }
    std::unique_ptr<QTemporaryDir> Dir;
};

// Loud 50 ms windows of a recording: whether each holds the tone, in order.
std::vector<int> LoudWindows(const QVector<int16_t>& ASamples, int ARate, double AFrequency) {
    std::vector<int> windows; // 0 silent, 1 tone, 2 other sound
    const int w = ARate / 20;
    for (int from = 0; from + w <= ASamples.size(); from += w) {
        double energy = 0;
        for (int i = from; i < from + w; ++i)
            energy += double(ASamples[i]) * ASamples[i];
        if (std::sqrt(energy / w) < 300)
            windows.push_back(0);
        else
            windows.push_back(ToneShare(ASamples, ARate, from, from + w, AFrequency) > 0.5 ? 1 : 2);
    }
    return windows;
}

} // namespace

TEST_F(PlayerTest, ReportsTheDurationAndPlaysTheToneIntoTheSinkUntilPaused) {
    const QString tone = Tone(1000, 20);
    const QString recording = Dir->filePath("monitor.wav");
    // An idle null sink renders seconds ahead and feeds its monitor in big late blocks;
    // silence played with a short latency makes it render in small blocks, as a sound card
    // does.
    TChildProcess keeper;
    ASSERT_TRUE(keeper.Start("pacat", {"--playback", "--latency-msec=20",
                                       "--device=" + qEnvironmentVariable("MAROWEN_TEST_SINK"),
                                       "/dev/zero"}));
    QTest::qWait(2100);
    TChildProcess recorder;
    ASSERT_TRUE(recorder.Start("ffmpeg", {"-nostdin", "-y", "-loglevel", "error", "-f", "pulse",
                                          "-i", MonitorSource(), "-t", "5", "-ac", "1", "-ar",
                                          "44100", recording}));
    // ffmpeg starts slowly on a loaded machine: play once it records.
    ASSERT_TRUE(WaitFor(
        [] {
            QByteArray streams;
            return RunTool("pactl", {"list", "short", "source-outputs"}, &streams) &&
                   !streams.trimmed().isEmpty();
        },
        15000));
    QTest::qWait(300);

    TFFPlayer player;
    TPlayerLog log(player);
    ASSERT_TRUE(player.LoadAVLib(QString(), true)) << player.LastErrMsg().toStdString();
    ASSERT_TRUE(player.Open(tone, 0, false)) << player.LastErrMsg().toStdString();
    EXPECT_TRUE(player.SoundOn());
    ASSERT_TRUE(WaitFor([&] { return log.Opens == 1; }, 2000));
    EXPECT_NEAR(log.Duration, 20000000, 30000);
    EXPECT_EQ(log.Width, 0);
    ASSERT_FALSE(log.States.empty());
    EXPECT_EQ(log.States.front(), TPlayState::Play);

    QTest::qWait(1500);
    player.Pause();
    ASSERT_TRUE(WaitFor([&] { return log.Has(TPlayState::Pause); }, 2000));
    const int64_t pausedAt = player.CurrentPTS();
    const size_t reportsAtPause = log.Positions.size();
    int code = -1;
    ASSERT_TRUE(recorder.Wait(20000, &code));
    ASSERT_EQ(code, 0);

    // Reports came about every 100 ms, rising, and stopped with the pause.
    ASSERT_GE(reportsAtPause, 8u);
    for (size_t i = 1; i < reportsAtPause; ++i)
        EXPECT_GE(log.Positions[i].Us, log.Positions[i - 1].Us);
    const double meanGapMs =
        double(log.Positions[reportsAtPause - 1].AtMs - log.Positions[0].AtMs) /
        double(reportsAtPause - 1);
    EXPECT_NEAR(meanGapMs, 100, 40);
    EXPECT_EQ(log.Positions.size(), reportsAtPause);
    // At most the 1.5 s played (the server's latency and its start are not counted as heard).
    EXPECT_GT(pausedAt, 200000);
    EXPECT_LT(pausedAt, 1700000);
    EXPECT_EQ(player.CurrentPTS(), pausedAt);

    // The tone reached the monitor, and the pause silenced it for good: the recording's last
    // 1.5 s (well after the pause) are silent.
    const QVector<int16_t> samples = DecodeMono(recording, 44100);
    const std::vector<int> windows = LoudWindows(samples, 44100, 1000);
    ASSERT_GE(windows.size(), 60u);
    const long toneWindows = std::count(windows.begin(), windows.end(), 1);
    std::string seen;
    for (int w : windows)
        seen += char('0' + w);
    EXPECT_GE(toneWindows, 12) << "the tone was not heard: " << seen;
    EXPECT_EQ(std::count(windows.end() - 30, windows.end(), 0), 30) << "sound after the pause";
}

TEST_F(PlayerTest, SeekMovesTheReportedPositionToTheTarget) {
    const QString tone = Tone(440, 30);
    TFFPlayer player;
    TPlayerLog log(player);
    ASSERT_TRUE(player.Open(tone, 0, false)) << player.LastErrMsg().toStdString();
    ASSERT_TRUE(WaitFor([&] { return log.Positions.size() >= 3; }, 5000));

    for (const int64_t target : {int64_t(17250000), int64_t(4000000), int64_t(25500000)}) {
        player.Seek(target, 0, false);
        // The playing thread may already have played on from the target by the time it is read.
        const int64_t atOnce = player.CurrentPTS();
        EXPECT_GE(atOnce, target);
        EXPECT_LE(atOnce, target + 100000);
        const size_t before = log.Positions.size();
        ASSERT_TRUE(WaitFor([&] { return log.Positions.size() > before; }, 3000));
        const int64_t first = log.Positions[before].Us;
        EXPECT_GE(first, target - 20000) << target;
        EXPECT_LE(first, target + 100000) << target;
    }
    // Seeking while paused moves the position and keeps it there.
    player.Pause();
    player.Seek(9000000, 0, true);
    QTest::qWait(300);
    EXPECT_EQ(player.CurrentPTS(), 9000000);
    player.Resume();
    const size_t before = log.Positions.size();
    ASSERT_TRUE(WaitFor([&] { return log.Positions.size() > before; }, 3000));
    EXPECT_NEAR(double(log.Positions[before].Us), 9000000, 150000);
}

// A short file plays to its end: the last report is the end, then the end state; the
// rewind the maker uses afterwards makes the next play start from the beginning.
TEST_F(PlayerTest, PlaysToTheEndAndStartsAgainAfterARewind) {
    const QString tone = Tone(440, 1.2, 22050);
    TFFPlayer player;
    TPlayerLog log(player);
    ASSERT_TRUE(player.Open(tone, 0, false));
    ASSERT_TRUE(WaitFor([&] { return log.Has(TPlayState::End); }, 8000));
    ASSERT_FALSE(log.Positions.empty());
    EXPECT_NEAR(double(log.Positions.back().Us), 1200000, 30000);
    EXPECT_EQ(player.State(), TPlayState::End);

    player.Stop(false);
    player.Seek(0, TFFPlayer::SeekBackward | TFFPlayer::SeekAnyFrame, false);
    log.States.clear();
    log.Positions.clear();
    player.TogglePause();
    ASSERT_TRUE(WaitFor([&] { return log.Positions.size() >= 2; }, 5000));
    EXPECT_LT(log.Positions.front().Us, 400000);
    ASSERT_TRUE(WaitFor([&] { return log.Has(TPlayState::End); }, 8000));
}

TEST_F(PlayerTest, PlaysTheSoundOfAVideoFile) {
    const QString video = Dir->filePath("clip.mp4");
    ASSERT_TRUE(RunFfmpeg({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=10:duration=2", "-f",
                           "lavfi", "-i", "sine=frequency=700:duration=2", "-c:v", "mpeg4", "-c:a",
                           "aac", "-shortest", video}));
    TFFPlayer player;
    TPlayerLog log(player);
    ASSERT_TRUE(player.Open(video, 0, false)) << player.LastErrMsg().toStdString();
    ASSERT_TRUE(WaitFor([&] { return log.Opens == 1; }, 2000));
    EXPECT_NEAR(log.Duration, 2000000, 100000);
    EXPECT_EQ(log.Width, 320);
    EXPECT_EQ(log.Height, 240);
    ASSERT_TRUE(WaitFor([&] { return log.Has(TPlayState::End); }, 10000));
}

TEST_F(PlayerTest, AFileWithoutSoundDoesNotOpen) {
    const QString text = Dir->filePath("notes.wav");
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("this is no sound at all\n");
    }
    const QString silentVideo = Dir->filePath("silent.mp4");
    ASSERT_TRUE(RunFfmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=1", "-c:v",
                           "mpeg4", silentVideo}));
    TFFPlayer player;
    TPlayerLog log(player);
    for (const QString& file : {text, silentVideo, Dir->filePath("missing.mp3")}) {
        EXPECT_FALSE(player.Open(file, 0, false)) << file.toStdString();
        EXPECT_FALSE(player.LastErrMsg().isEmpty());
        EXPECT_TRUE(player.LastErrMsg().contains(file)) << player.LastErrMsg().toStdString();
    }
    QTest::qWait(200);
    EXPECT_EQ(log.Opens, 0);
}

// Without a sound server a file still opens; its position runs on a clock to the end; the
// player says once that there is no sound.
TEST_F(PlayerTest, WithoutASoundServerTheClockRunsAndItSaysSoOnce) {
    const QString tone = Tone(440, 1);
    const QByteArray oldServer = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", "unix:" + QFile::encodeName(Dir->filePath("no-such-socket")));
    TFFPlayer player;
    TPlayerLog log(player);
    ASSERT_TRUE(player.Open(tone, 0, false)) << player.LastErrMsg().toStdString();
    EXPECT_FALSE(player.SoundOn());
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(WaitFor([&] { return log.Has(TPlayState::End); }, 5000));
    EXPECT_GE(timer.elapsed(), 850);
    EXPECT_NEAR(log.Duration, 1000000, 30000);
    EXPECT_GE(log.Positions.size(), 5u);
    EXPECT_NEAR(double(log.Positions.back().Us), 1000000, 30000);
    ASSERT_EQ(log.SoundOff.size(), 1);
    EXPECT_FALSE(log.SoundOff.front().isEmpty());

    // A second file: still no sound, and no second notice.
    ASSERT_TRUE(player.Open(tone, 0, false));
    ASSERT_TRUE(WaitFor([&] { return log.Opens == 2; }, 2000));
    QTest::qWait(300);
    EXPECT_EQ(log.SoundOff.size(), 1);
    qputenv("PULSE_SERVER", oldServer);
}

// Events of a file that was replaced, or of a player that has gone, never arrive.
TEST_F(PlayerTest, NoEventsAfterTheFileIsReplacedOrThePlayerGoes) {
    const QString tone = Tone(440, 5);
    TPlayerLog* log = nullptr;
    {
        auto player = std::make_unique<TFFPlayer>();
        log = new TPlayerLog(*player);
        ASSERT_TRUE(player->Open(tone, 0, false));
        ASSERT_TRUE(WaitFor([&] { return log->Positions.size() >= 2; }, 5000));
        player.reset();
    }
    const size_t count = log->Positions.size();
    QTest::qWait(300);
    EXPECT_EQ(log->Positions.size(), count);
    delete log;
}
