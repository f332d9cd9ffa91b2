#include "media/encode_task.h"
#include "media_test_support.h"

#include <QFile>
#include <gtest/gtest.h>
#include <stdexcept>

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
