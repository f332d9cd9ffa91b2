#include "media_test_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QThread>
#include <chrono>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

using Recording = TToneSuite<10>;

double Rate(const QString& AText) {
    const QStringList parts = AText.split('/');
    return parts.size() == 2 && parts[1].toDouble() > 0 ? parts[0].toDouble() / parts[1].toDouble()
                                                        : 0;
}

} // namespace

// The option strings the recorder builds, on frame input with sound from a file.
TEST_F(Recording, RecorderOptionsGiveTheirCodecsSizeAndRate) {
    const struct {
        const char* Type;
        const char* Extension;
        const char* Video;
        const char* Audio;
        int SampleRate;
    } cases[] = {
        {"WMV", ".wmv", "msmpeg4v3", "wmav2", 44100},
        {"MP4", ".mp4", "mpeg4", "aac", 44100},
        {"MOV", ".mov", "mpeg4", "aac", 44100},
        {"FLV", ".flv", "flv1", "mp3", 22050}, // the FLV muxer's default codecs
    };
    std::vector<std::unique_ptr<TTestFrameSource>> sources;
    TFFEncoder encoder;
    encoder.TriggerEventInMainThread = false;
    TEventLog log(encoder);
    for (const auto& c : cases) {
        sources.push_back(std::make_unique<TTestFrameSource>());
        const int task =
            encoder.AddTask(sources.back()->Adapter.IdText(), FrameInputOptions("15/1", 320, 240));
        ASSERT_GE(task, 0) << encoder.LastErrMsg().toStdString();
        ASSERT_GE(encoder.AddInput(task, Wav, TInputOptions()), 0);
        ASSERT_GE(
            encoder.SetOutput(task, Dir->filePath(QStringLiteral("rec") + c.Extension),
                              OutputOptions(RecorderOutputOptions(c.Type, "320x240", "15/1"))),
            0)
            << c.Type << ": " << encoder.LastErrMsg().toStdString();
    }
    ASSERT_GE(encoder.Start(10), 0);
    std::this_thread::sleep_for(2s);
    encoder.Stop(true);
    EXPECT_FALSE(encoder.Working());

    for (const auto& c : cases) {
        SCOPED_TRACE(c.Type);
        const QString file = Dir->filePath(QStringLiteral("rec") + c.Extension);
        const TProbe probe = Probe(file);
        ASSERT_TRUE(probe.Opened);
        const QJsonObject v = probe.Stream("video");
        const QJsonObject a = probe.Stream("audio");
        EXPECT_EQ(v.value("codec_name").toString(), c.Video);
        EXPECT_EQ(v.value("width").toInt(), 320);
        EXPECT_EQ(v.value("height").toInt(), 240);
        EXPECT_NEAR(Rate(v.value("r_frame_rate").toString()), 15.0, 0.01);
        EXPECT_EQ(a.value("codec_name").toString(), c.Audio);
        EXPECT_EQ(a.value("sample_rate").toString().toInt(), c.SampleRate);
        EXPECT_EQ(a.value("channels").toInt(), 2);
        const int frames = CountVideoFrames(file);
        // Two seconds at 15 frames a second. Five real-time tasks share two cores here and may
        // fall behind; exact pacing is the single-task test's subject.
        EXPECT_GE(frames, 20);
        EXPECT_LE(frames, 34);
    }
    const auto ends = log.Terminates();
    ASSERT_EQ(ends.size(), 5u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_TRUE(ends[i].Finished);
        EXPECT_FALSE(ends[i].Exception) << ends[i].ExceptionMsg.toStdString();
    }
    EXPECT_EQ(ends[4].TaskIndex, -1);
    EXPECT_TRUE(ends[4].Finished);
}

// About four seconds at 15/1 give 15 frames a second; without a sound input the file has no
// audio stream and still plays.
TEST_F(Recording, FifteenFramesASecondWithoutSound) {
    const QString file = Dir->filePath("four.wmv");
    TTestFrameSource source;
    TFFEncoder encoder;
    encoder.TriggerEventInMainThread = false;
    TEventLog log(encoder);
    ASSERT_EQ(encoder.AddTask(source.Adapter.IdText(), FrameInputOptions("15/1", 320, 240)), 0);
    ASSERT_GE(
        encoder.SetOutput(0, file, OutputOptions(RecorderOutputOptions("WMV", "320x240", "15/1"))),
        0);
    QElapsedTimer wall;
    wall.start();
    ASSERT_GE(encoder.Start(10), 0);
    std::this_thread::sleep_for(4s);
    encoder.Stop(true);
    const double wallS = wall.elapsed() / 1000.0;
    const TProbe probe = Probe(file);
    ASSERT_TRUE(probe.Opened);
    EXPECT_TRUE(probe.Stream("audio").isEmpty());
    // A loaded machine wakes this thread late, which makes the recording longer, not shorter.
    EXPECT_GE(probe.Duration(), 3.9);
    EXPECT_LE(probe.Duration(), wallS + 0.1);
    EXPECT_NEAR(CountVideoFrames(file), 15 * probe.Duration(), 1.5);
    ASSERT_EQ(log.Terminates().size(), 2u);
    EXPECT_FALSE(log.Terminates()[1].Exception);
}

// Progress about every 500 ms with growing figures; the paused time is not in the file; the
// final report comes once, after the task's own.
TEST_F(Recording, ProgressAndPause) {
    const QString file = Dir->filePath("paused.mp4");
    TTestFrameSource source;
    TFFEncoder encoder;
    encoder.TriggerEventInMainThread = false;
    TEventLog log(encoder);
    QElapsedTimer sinceLog; // the progress entries' clock
    sinceLog.start();
    ASSERT_EQ(encoder.AddTask(source.Adapter.IdText(), FrameInputOptions("15/1", 320, 240)), 0);
    ASSERT_GE(encoder.AddInput(0, Wav, TInputOptions()), 0);
    ASSERT_GE(
        encoder.SetOutput(0, file, OutputOptions(RecorderOutputOptions("MP4", "320x240", "15/1"))),
        0);
    QElapsedTimer wall;
    wall.start();
    ASSERT_GE(encoder.Start(10), 0);
    std::this_thread::sleep_for(1600ms);
    encoder.Pause();
    const int64_t pausedAtMs = wall.elapsed();
    const int64_t pausedAtLogMs = sinceLog.elapsed();
    EXPECT_TRUE(encoder.Paused());
    std::this_thread::sleep_for(200ms);
    const int64_t framesAtPause = source.Frames;
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(source.Frames, framesAtPause); // nothing is requested while paused
    const int64_t resumedAtMs = wall.elapsed();
    const int64_t resumedAtLogMs = sinceLog.elapsed();
    encoder.Resume();
    std::this_thread::sleep_for(1400ms);
    encoder.Stop(true);
    const double recordedS = (pausedAtMs + wall.elapsed() - resumedAtMs) / 1000.0;

    const TProbe probe = Probe(file);
    ASSERT_TRUE(probe.Opened);
    EXPECT_NEAR(probe.Duration(), recordedS, 0.25);
    EXPECT_NEAR(CountVideoFrames(file), 15 * probe.Duration(), 3);

    const auto progress = log.Progress();
    ASSERT_GE(progress.size(), 5u);
    for (size_t i = 1; i < progress.size(); ++i) {
        const auto& prev = progress[i - 1];
        const auto& cur = progress[i];
        EXPECT_EQ(cur.Info.TaskIndex, 0);
        EXPECT_GE(cur.Info.CurrentSize, prev.Info.CurrentSize);
        EXPECT_GE(cur.Info.CurrentDuration, prev.Info.CurrentDuration);
        const int64_t gap = cur.AtMs - prev.AtMs;
        // On a busy machine the pause begins later than planned: taken from the clock.
        const bool acrossPause = prev.AtMs < resumedAtLogMs + 50 && cur.AtMs > pausedAtLogMs - 50;
        if (!acrossPause && i + 1 < progress.size()) { // the last one comes when the file closes
            EXPECT_NEAR(gap, 500, 150) << "event " << i;
        }
    }
    EXPECT_GT(progress.back().Info.CurrentSize, progress.front().Info.CurrentSize);
    EXPECT_GT(progress.back().Info.CurrentDuration, progress.front().Info.CurrentDuration);
    EXPECT_EQ(progress.back().Info.CurrentSize, QFile(file).size());
    EXPECT_NEAR(progress.back().Info.CurrentDuration / 1e6, recordedS, 0.25);

    const auto ends = log.Terminates();
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_EQ(ends[0].TaskIndex, 0);
    EXPECT_EQ(ends[1].TaskIndex, -1);
    EXPECT_TRUE(ends[1].Finished);
}

// Stop while paused, and stop before the first frame: each returns with the file closed and
// one final report.
TEST_F(Recording, StopWhilePausedOrAtOnce) {
    for (const int recordMs : {800, 0}) {
        SCOPED_TRACE(recordMs);
        const QString file = Dir->filePath(QStringLiteral("stop%1.wmv").arg(recordMs));
        TTestFrameSource source;
        TFFEncoder encoder;
        encoder.TriggerEventInMainThread = false;
        TEventLog log(encoder);
        ASSERT_EQ(encoder.AddTask(source.Adapter.IdText(), FrameInputOptions("15/1", 160, 120)), 0);
        ASSERT_GE(encoder.AddInput(0, Wav, TInputOptions()), 0);
        ASSERT_GE(encoder.SetOutput(0, file,
                                    OutputOptions(RecorderOutputOptions("WMV", "160x120", "15/1"))),
                  0);
        QElapsedTimer wall;
        wall.start();
        ASSERT_GE(encoder.Start(10), 0);
        int64_t recordedMs = 0;
        if (recordMs > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(recordMs));
            encoder.Pause();
            recordedMs = wall.elapsed();
            std::this_thread::sleep_for(300ms);
        }
        encoder.Stop(true);
        EXPECT_FALSE(encoder.Working());
        const auto ends = log.Terminates();
        ASSERT_EQ(ends.size(), 2u);
        EXPECT_EQ(ends[1].TaskIndex, -1);
        EXPECT_FALSE(ends[1].Exception) << ends[1].ExceptionMsg.toStdString();
        const TProbe probe = Probe(file);
        EXPECT_TRUE(probe.Opened);
        if (recordMs > 0) {
            EXPECT_NEAR(probe.Duration(), recordedMs / 1000.0, 0.2);
        }
    }
}

// Start(1) runs the tasks one after the other.
TEST_F(Recording, AThreadCountLimitsTheTasksRunningAtOnce) {
    TTestFrameSource first, second;
    std::atomic<int64_t> secondStartMs{0}, firstEndMs{0};
    const auto nowMs = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
    TFFEncoder encoder;
    encoder.TriggerEventInMainThread = false;
    TEventLog log(encoder);
    auto paint = second.Adapter.OnReadFrameCanvas;
    second.Adapter.OnReadFrameCanvas = [&](TFrameInputAdapter& A, TFrameCanvas& C,
                                           const TInputFrameInfo& I) {
        if (I.FrameNumber == 1)
            secondStartMs = nowMs();
        return paint(A, C, I);
    };
    auto logEnd = encoder.OnTerminate;
    encoder.OnTerminate = [&](TFFEncoder& E, const TTerminateInfo& I) {
        if (I.TaskIndex == 0)
            firstEndMs = nowMs();
        logEnd(E, I);
    };
    for (TTestFrameSource* s : {&first, &second}) {
        const int task = encoder.AddTask(s->Adapter.IdText(), FrameInputOptions("25/1", 160, 120));
        ASSERT_GE(task, 0);
        ASSERT_GE(encoder.SetOutput(task, Dir->filePath(QStringLiteral("seq%1.flv").arg(task)),
                                    OutputOptions("-f flv -t 0.6")),
                  0)
            << encoder.LastErrMsg().toStdString();
    }
    ASSERT_GE(encoder.Start(1), 0);
    ASSERT_TRUE(log.WaitForEnd());
    EXPECT_GT(secondStartMs, 0);
    EXPECT_GE(secondStartMs, firstEndMs);
    EXPECT_EQ(log.Terminates().size(), 3u);
    EXPECT_NEAR(CountVideoFrames(Dir->filePath("seq1.flv")), 15, 1);
}

// With TriggerEventInMainThread the events run on the main thread; the video hook sees every
// decoded picture and what it paints is encoded; preview pictures have the input's size.
TEST_F(Recording, MainThreadEventsHookAndPreview) {
    // Raw video: a decoder without frame threads, whose own synchronisation the thread
    // checker cannot see inside the uninstrumented libraries.
    const QString input = Dir->filePath("clip.nut");
    ASSERT_TRUE(
        RunFfmpeg({"-f", "lavfi", "-i", "testsrc=s=160x120:r=10:d=2", "-c:v", "rawvideo", input}));
    const QString file = Dir->filePath("hooked.wmv");
    TFFEncoder encoder;
    ASSERT_TRUE(encoder.TriggerEventInMainThread);
    encoder.Preview = true;
    QThread* const mainThread = QCoreApplication::instance()->thread();
    std::vector<int64_t> hookFrames;
    int previews = 0, progress = 0, offMain = 0;
    bool ended = false;
    encoder.OnVideoInputHook = [&](TFFEncoder&, THookInfo& AInfo) {
        offMain += QThread::currentThread() != mainThread;
        hookFrames.push_back(AInfo.FrameNumber);
        EXPECT_EQ(AInfo.Bitmap->BitsPerPixel(), 32);
        EXPECT_EQ(AInfo.Bitmap->Width(), 160);
        AInfo.Bitmap->Image().fill(QColor(255, 0, 0));
        AInfo.Update = true;
    };
    encoder.OnPreviewBitmap = [&](TFFEncoder&, const TPreviewInfo& AInfo) {
        offMain += QThread::currentThread() != mainThread;
        ++previews;
        EXPECT_EQ(AInfo.Bitmap->Width(), 160);
        EXPECT_EQ(AInfo.Bitmap->Height(), 120);
    };
    encoder.OnProgress = [&](TFFEncoder&, const TProgressInfo&) {
        offMain += QThread::currentThread() != mainThread;
        ++progress;
    };
    encoder.OnTerminate = [&](TFFEncoder&, const TTerminateInfo& AInfo) {
        offMain += QThread::currentThread() != mainThread;
        EXPECT_FALSE(AInfo.Exception) << AInfo.ExceptionMsg.toStdString();
        if (AInfo.TaskIndex < 0)
            ended = true;
    };
    ASSERT_EQ(encoder.AddTask(input, TInputOptions()), 0);
    TOutputOptions out = OutputOptions("-c:v msmpeg4 -r 10");
    out.VideoInputHook = true;
    ASSERT_GE(encoder.SetOutput(0, file, out), 0) << encoder.LastErrMsg().toStdString();
    ASSERT_GE(encoder.Start(1), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ended; }, 30000));
    EXPECT_EQ(offMain, 0);
    ASSERT_EQ(hookFrames.size(), 20u);
    for (size_t i = 0; i < hookFrames.size(); ++i)
        EXPECT_EQ(hookFrames[i], int64_t(i + 1));
    EXPECT_GE(previews, 1);
    EXPECT_GE(progress, 1); // at least the one when the file closes

    // The encoded picture is the hook's red.
    QByteArray pixel;
    ASSERT_TRUE(RunTool("ffmpeg",
                        {"-v", "error", "-i", file, "-vf", "scale=1:1", "-frames:v", "1", "-f",
                         "rawvideo", "-pix_fmt", "rgb24", "-"},
                        &pixel));
    ASSERT_EQ(pixel.size(), 3);
    EXPECT_GT(uint8_t(pixel[0]), 200);
    EXPECT_LT(uint8_t(pixel[1]), 50);
    EXPECT_LT(uint8_t(pixel[2]), 50);
}

// Stop(true) on the main thread while a worker waits there for the hook: it serves the hook
// and returns.
TEST_F(Recording, StopOnTheMainThreadServesWaitingEvents) {
    TTestFrameSource source;
    source.Adapter.TriggerEventInMainThread = true;
    TFFEncoder encoder;
    int hooks = 0, finals = 0;
    encoder.OnVideoInputHook = [&](TFFEncoder&, THookInfo&) { ++hooks; };
    encoder.OnTerminate = [&](TFFEncoder&, const TTerminateInfo& AInfo) {
        finals += AInfo.TaskIndex < 0;
    };
    ASSERT_EQ(encoder.AddTask(source.Adapter.IdText(), FrameInputOptions("25/1", 160, 120, false)),
              0);
    TOutputOptions out = OutputOptions(RecorderOutputOptions("WMV", "160x120", "25/1"));
    out.VideoInputHook = true;
    ASSERT_GE(encoder.SetOutput(0, Dir->filePath("served.wmv"), out), 0);
    ASSERT_GE(encoder.Start(1), 0);
    std::this_thread::sleep_for(300ms); // the worker is now waiting for the main thread
    encoder.Stop(true);
    EXPECT_FALSE(encoder.Working());
    EXPECT_GE(source.Frames, 1);
    EXPECT_GE(hooks, 1);
    EXPECT_EQ(finals, 1);
    EXPECT_TRUE(Probe(Dir->filePath("served.wmv")).Opened);
}

// A grab that stalls (a busy machine, the encoder's first frames) does not make the next
// pictures late under their own times: the frames whose time went by meanwhile are passed over
// (the file repeats the picture before them) and the next one grabbed is the frame of now.
TEST_F(Recording, FramesWhoseTimeWentByArePassedOver) {
    const QString file = Dir->filePath("stall.mp4");
    std::mutex mutex;
    std::vector<std::pair<int64_t, double>> asked; // frame number, ms after the first
    QElapsedTimer wall;
    TFrameInputAdapter adapter;
    adapter.OnReadFrameCanvas = [&](TFrameInputAdapter&, TFrameCanvas&,
                                    const TInputFrameInfo& AInfo) {
        {
            std::lock_guard lock(mutex);
            if (asked.empty())
                wall.start();
            asked.emplace_back(AInfo.FrameNumber, double(wall.nsecsElapsed()) / 1e6);
        }
        if (AInfo.FrameNumber == 5)
            std::this_thread::sleep_for(350ms);
        return 0;
    };
    TFFEncoder encoder;
    encoder.TriggerEventInMainThread = false;
    TEventLog log(encoder);
    ASSERT_EQ(encoder.AddTask(adapter.IdText(), FrameInputOptions("10/1", 160, 120)), 0);
    ASSERT_GE(
        encoder.SetOutput(0, file, OutputOptions(RecorderOutputOptions("MP4", "160x120", "10/1"))),
        0);
    ASSERT_GE(encoder.Start(10), 0);
    std::this_thread::sleep_for(1500ms);
    encoder.Stop(true);
    ASSERT_EQ(log.Terminates().size(), 2u);
    EXPECT_FALSE(log.Terminates()[1].Exception);

    std::lock_guard lock(mutex);
    ASSERT_GE(asked.size(), 8u);
    bool passedOver = false;
    for (size_t i = 1; i < asked.size(); ++i) {
        const auto [frame, atMs] = asked[i];
        passedOver = passedOver || frame > asked[i - 1].first + 1;
        // Asked for within its own interval (and a little for a loaded machine).
        EXPECT_LT(atMs - double(frame - 1) * 100, 100 + 40) << "frame " << frame;
    }
    EXPECT_TRUE(passedOver) << "the frames of the stall were passed over";
    // The file still has a picture for every tenth of a second.
    EXPECT_NEAR(CountVideoFrames(file), 10 * Probe(file).Duration(), 1.5);
}
