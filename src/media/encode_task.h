#pragma once

#include "media/encoder_records.h"
#include "media/media_input.h"
#include "media/option_parser.h"
#include "media/output_file_writer.h"
#include "media/task_events.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class TOutputMuxer;
class TStreamEncoder;
class TVideoStreamEncoder;
class TAudioStreamEncoder;

// One task of the encoder: its inputs, the output (a TOutputMuxer with a video and/or an
// audio stream encoder) and the loop that reads the inputs in step and hands each frame to
// its stream's encoder. When the input with sound is live and further live inputs have sound
// too (a microphone and the monitor of the speakers), their sound is mixed into the one sound
// stream (TSoundMixer); one of them that fails ends only its own part, with a notice in the
// task's report. Set up on the owner thread, run once on a worker.
class TEncodeTask {
public:
    explicit TEncodeTask(int AIndex);
    ~TEncodeTask();
    TEncodeTask(const TEncodeTask&) = delete;
    TEncodeTask& operator=(const TEncodeTask&) = delete;

    int Index() const { return FIndex; }

    // Owner thread.
    bool AddInput(std::unique_ptr<TMediaInput> AInput, QString& AError);
    // Owner thread. Sets up the output's muxer and stream encoders; false with AError (also
    // when something throws on the way, e.g. memory runs out), the task then has no output.
    bool SetOutput(const QString& AFileName, const TOutputOptions& AOptions,
                   const TOutputFileWriter::TTestDisk& ATestDisk, QString& AError);
    bool HasOutput() const { return FOutput != nullptr; }

    // Worker thread, once.
    TTerminateInfo Run(TTaskControl& AControl, ITaskEvents& AEvents);

private:
    struct TOutput;
    // The streams the output takes from the inputs.
    struct TStreamChoice {
        int VideoInput = -1;
        int VideoStream = -1;
        int AudioInput = -1;
        int AudioStream = -1;
        // The sound streams mixed into the output's, AudioInput's first; empty: no mix.
        std::vector<int> MixInputs;
        std::vector<int> MixStreams;
    };

    bool BuildOutput(const QString& AFileName, const TOutputOptions& AOptions,
                     const TOutputFileWriter::TTestDisk& ATestDisk, QString& AError);
    TStreamChoice ChooseStreams() const;
    void CopyMetadata(TOutputMuxer& AMuxer) const;
    bool SelectInputStreams(const TOutput& AOutput, QString& AError);
    int64_t ExpectedDurationUs(const TOutput& AOutput) const;
    // Worker thread: the loop, and the end of every stream.
    QString Transcode(TOutput& AOutput, TTaskControl& AControl, bool& AHeaderWritten);
    void ReportProgress(TOutput& AOutput);
    // Hands the mixed sound that is ready to the sound encoder (AAll: all of it).
    void PushMixed(TOutput& AOutput, bool AAll);

    int FIndex;
    std::vector<std::unique_ptr<TMediaInput>> FInputs;
    std::unique_ptr<TOutput> FOutput;
    QStringList FNotices;
};
