#pragma once

#include "media/encoder_records.h"
#include "media/media_input.h"
#include "media/option_parser.h"
#include "media/output_file_writer.h"

#include <QString>
#include <memory>
#include <vector>

// What a running task reports to its encoder.
class ITaskEvents {
public:
    virtual ~ITaskEvents() = default;
    virtual void TaskProgress(const TProgressInfo& AInfo) = 0;
    virtual bool VideoInputHookWanted() const = 0;
    virtual void TaskVideoInputHook(THookInfo& AInfo) = 0;
    virtual bool PreviewWanted() const = 0;
    virtual void TaskPreview(const TPreviewInfo& AInfo) = 0;
};

// One task of the encoder: its inputs, the output file with its encoders, and the loop that
// reads, converts, encodes and writes. Set up on the owner thread, run once on a worker.
class TEncodeTask {
public:
    explicit TEncodeTask(int AIndex);
    ~TEncodeTask();
    TEncodeTask(const TEncodeTask&) = delete;
    TEncodeTask& operator=(const TEncodeTask&) = delete;

    int Index() const { return FIndex; }

    // Owner thread.
    bool AddInput(std::unique_ptr<TMediaInput> AInput, QString& AError);
    bool SetOutput(const QString& AFileName, const TOutputOptions& AOptions,
                   const TOutputFileWriter::TTestDisk& ATestDisk, QString& AError);
    bool HasOutput() const { return FOutput != nullptr; }

    // Worker thread, once.
    TTerminateInfo Run(TTaskControl& AControl, ITaskEvents& AEvents);

private:
    struct TVideoOut;
    struct TAudioOut;
    struct TOutput;

    int FIndex;
    std::vector<std::unique_ptr<TMediaInput>> FInputs;
    std::unique_ptr<TOutput> FOutput;
};
