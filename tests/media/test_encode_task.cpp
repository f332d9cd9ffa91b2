#include "media/encode_task.h"
#include "media/live_input.h"
#include "media/live_source.h"
#include "media_test_support.h"

#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>

extern "C" {
#include <libavutil/samplefmt.h>
}

// Exceptions thrown under a task (by an input, or where memory runs out) end up as the
// task's results, never in its caller or out of its worker thread.

namespace {

enum class TThrowAt { SelectStreams, Read };

// One stereo sound stream that throws where it is told to; silence otherwise.
class TThrowingInput : public TMediaInput {
public:
    explicit TThrowingInput(TThrowAt AWhere) : FWhere(AWhere) {
        TInputStream st;
        st.Type = AVMEDIA_TYPE_AUDIO;
        st.SampleRate = 44100;
        st.Channels = 2;
        st.SampleFormat = AV_SAMPLE_FMT_S16;
        FStreams.push_back(st);
    }
    QString Name() const override { return "throwing input"; }
    const std::vector<TInputStream>& Streams() const override { return FStreams; }
    bool SelectStreams(const std::vector<int>&, QString&) override {
        if (FWhere == TThrowAt::SelectStreams)
            throw std::runtime_error("no memory for the input");
        return true;
    }
    void Begin(TTaskControl&, int64_t) override {}
    TReadResult Read(TInputFrame&, QString&) override {
        if (FWhere == TThrowAt::Read)
            throw std::runtime_error("no memory while reading");
        return TReadResult::End;
    }

private:
    TThrowAt FWhere;
    std::vector<TInputStream> FStreams;
};

class TNoEvents : public ITaskEvents {
public:
    void TaskProgress(const TProgressInfo& AInfo) override { LastProgress = AInfo; }
    bool VideoInputHookWanted() const override { return false; }
    void TaskVideoInputHook(THookInfo&) override {}
    bool PreviewWanted() const override { return false; }
    void TaskPreview(const TPreviewInfo&) override {}
    TProgressInfo LastProgress;
};

// Grey 64x48 pictures, ten a second on the task's recording clock, as a screen is grabbed.
class TTimedPictures : public TMediaInput {
public:
    TTimedPictures() {
        TInputStream st;
        st.Type = AVMEDIA_TYPE_VIDEO;
        st.Width = 64;
        st.Height = 48;
        st.PixelFormat = AV_PIX_FMT_YUV420P;
        st.FrameRate = AVRational{10, 1};
        st.SampleAspect = AVRational{1, 1};
        FStreams.push_back(st);
        FFrame.reset(av_frame_alloc());
        FFrame->format = AV_PIX_FMT_YUV420P;
        FFrame->width = 64;
        FFrame->height = 48;
        if (av_frame_get_buffer(FFrame.get(), 0) < 0)
            throw std::bad_alloc();
        for (int plane = 0; plane < 3; ++plane)
            memset(FFrame->data[plane], 128, size_t(FFrame->linesize[plane]) * (plane ? 24 : 48));
    }
    QString Name() const override { return "timed pictures"; }
    const std::vector<TInputStream>& Streams() const override { return FStreams; }
    bool SelectStreams(const std::vector<int>&, QString&) override { return true; }
    void Begin(TTaskControl& AControl, int64_t) override {
        FControl = &AControl;
        FStartUs = AControl.RecordingTimeUs();
    }
    int64_t NextDueUs() const override { return FStartUs + FNext * FrameUs; }
    // The recording time of the first picture.
    int64_t StartUs() const { return FStartUs; }
    TReadResult Read(TInputFrame& AFrame, QString&) override {
        const int64_t t = FNext * FrameUs;
        if (!FControl->WaitForRecordingTime(FStartUs + t))
            return TReadResult::Stopped;
        WorstLateUs = std::max(WorstLateUs, FControl->RecordingTimeUs() - FStartUs - t);
        ++FNext;
        AFrame.Stream = 0;
        AFrame.Frame = FFrame.get();
        AFrame.TimeUs = t;
        AFrame.DurationUs = FrameUs;
        return TReadResult::Frame;
    }

    // How late a picture was taken after its time, at worst.
    int64_t WorstLateUs = 0; // read once the task has ended

private:
    static constexpr int64_t FrameUs = 100000;
    std::vector<TInputStream> FStreams;
    TAvFramePtr FFrame;
    TTaskControl* FControl = nullptr;
    int64_t FStartUs = 0;
    int64_t FNext = 0;
};

// A sound device that hands over each 10 ms of its (loud, constant) sound ALagUs after it was
// captured, as a sound server delivers in blocks; from AStallUs on it delivers nothing.
class TLateSound : public TLiveSource {
public:
    TLateSound(int64_t ALagUs, int64_t AStallUs) : FLagUs(ALagUs), FStallUs(AStallUs) {
        FStream.Type = AVMEDIA_TYPE_AUDIO;
        FStream.SampleRate = Rate;
        FStream.Channels = 1;
        FStream.SampleFormat = AV_SAMPLE_FMT_S16;
    }
    ~TLateSound() override { Stop(); }
    QString Name() const override { return "late sound"; }
    const TInputStream& Stream() const override { return FStream; }
    void Start(TLiveSink& ASink, int AStream) override {
        FThread = std::thread([this, &ASink, AStream] {
            int64_t next = 0;
            while (!FStop) {
                while (next < FStallUs && next + BlockUs + FLagUs <= ASink.ClockUs()) {
                    TLiveSink::TItem item;
                    item.Stream = AStream;
                    item.Frame.reset(av_frame_alloc());
                    AVFrame* f = item.Frame.get();
                    f->format = AV_SAMPLE_FMT_S16;
                    f->sample_rate = Rate;
                    av_channel_layout_default(&f->ch_layout, 1);
                    f->nb_samples = Rate / 100;
                    if (av_frame_get_buffer(f, 0) < 0)
                        throw std::bad_alloc();
                    for (int i = 0; i < f->nb_samples; ++i)
                        reinterpret_cast<int16_t*>(f->data[0])[i] = 10000;
                    item.TimeUs = next;
                    item.DurationUs = BlockUs;
                    ASink.Push(std::move(item));
                    next += BlockUs;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    void Stop() override {
        FStop = true;
        if (FThread.joinable())
            FThread.join();
    }

private:
    static constexpr int Rate = 48000;
    static constexpr int64_t BlockUs = 10000;
    int64_t FLagUs;
    int64_t FStallUs;
    TInputStream FStream;
    std::atomic<bool> FStop{false};
    std::thread FThread;
};

class EncodeTaskExceptions : public ::testing::Test {
protected:
    QTemporaryDir Dir{MakeScratchDir()};
    QString File = Dir.filePath("out.wav");
};

} // namespace

TEST_F(EncodeTaskExceptions, SetOutputTurnsAnExceptionIntoAFailureAndLeavesNoFile) {
    TEncodeTask task(0);
    QString error;
    ASSERT_TRUE(task.AddInput(std::make_unique<TThrowingInput>(TThrowAt::SelectStreams), error));
    bool result = true;
    EXPECT_NO_THROW(result = task.SetOutput(File, OutputOptions(""), {}, error));
    EXPECT_FALSE(result);
    EXPECT_FALSE(task.HasOutput());
    EXPECT_TRUE(error.contains("no memory for the input")) << error.toStdString();
    EXPECT_TRUE(error.contains(File)) << error.toStdString();
    EXPECT_FALSE(QFile::exists(File));
}

TEST_F(EncodeTaskExceptions, RunEndsWithTheExceptionAsItsFailureAndClosesTheFile) {
    TEncodeTask task(3);
    QString error;
    ASSERT_TRUE(task.AddInput(std::make_unique<TThrowingInput>(TThrowAt::Read), error));
    ASSERT_TRUE(task.SetOutput(File, OutputOptions(""), {}, error)) << error.toStdString();
    TTaskControl control;
    TNoEvents events;
    const TTerminateInfo info = task.Run(control, events);
    EXPECT_EQ(info.TaskIndex, 3);
    EXPECT_FALSE(info.Finished);
    EXPECT_TRUE(info.Exception);
    EXPECT_EQ(info.ExceptionMsg, "no memory while reading");
    // The header went out and the file was closed with its trailer.
    EXPECT_GT(events.LastProgress.CurrentSize, 0);
    EXPECT_EQ(QFile(File).size(), events.LastProgress.CurrentSize);
}

// A stop comes while the sound of its last moments is still on its way: the task waits for it
// (for a while), so the sound ends where the pictures do, to the sample, and not short of
// them by the device's delay. A device that has stopped delivering does not hold the stop up.
// Pictures are taken on time all along, however late the sound comes, up to the stop.
TEST(EncodeTaskStop, SoundOnItsWayAtTheStopIsKeptUpToThePictures) {
    const struct {
        const char* What;
        int64_t StallUs;
    } cases[] = {{"delivering", INT64_MAX}, {"stalled at 1 s", 1000000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const bool stalled = c.StallUs != INT64_MAX;
        QTemporaryDir dir(MakeScratchDir());
        const QString file = dir.filePath("out.mov");
        TEncodeTask task(0);
        QString error;
        auto picturesOwned = std::make_unique<TTimedPictures>();
        TTimedPictures& pictures = *picturesOwned;
        ASSERT_TRUE(task.AddInput(std::move(picturesOwned), error));
        std::vector<std::unique_ptr<TLiveSource>> sources;
        sources.push_back(std::make_unique<TLateSound>(120000, c.StallUs));
        ASSERT_TRUE(task.AddInput(std::make_unique<TLiveInput>("late", std::move(sources)), error));
        ASSERT_TRUE(
            task.SetOutput(file, OutputOptions("-c:v mpeg4 -r 10/1 -c:a pcm_s16le"), {}, error))
            << error.toStdString();
        TTaskControl control;
        TNoEvents events;
        TTerminateInfo info;
        std::thread worker([&] { info = task.Run(control, events); });
        std::this_thread::sleep_for(std::chrono::milliseconds(1450));
        QElapsedTimer sinceStop;
        sinceStop.start();
        const int64_t stopUs = control.RecordingTimeUs();
        control.RequestStop();
        worker.join();
        EXPECT_LT(sinceStop.elapsed(), 1500); // no long wait for sound that does not come
        EXPECT_TRUE(info.Finished) << info.ExceptionMsg.toStdString();

        const TProbe probe = Probe(file);
        ASSERT_TRUE(probe.Opened);
        const auto end = [](const QJsonObject& AStream) {
            return AStream.value("start_time").toString().toDouble() +
                   AStream.value("duration").toString().toDouble();
        };
        const double videoEnd = end(probe.Stream("video"));
        const double audioEnd = end(probe.Stream("audio"));
        // Pictures were not held up by sound 120 ms late (nor by none at all): every one whose
        // time had come by the stop was taken.
        EXPECT_LT(pictures.WorstLateUs, 60000);
        EXPECT_GE(videoEnd, double(stopUs - pictures.StartUs()) / 1e6 - 0.1);
        if (stalled) {
            EXPECT_NEAR(audioEnd, 1.0, 0.0005);
        } else {
            EXPECT_GE(videoEnd, 1.4);
            EXPECT_NEAR(audioEnd, videoEnd, 0.0005);
        }
    }
}
