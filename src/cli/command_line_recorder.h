#pragma once

#include "cli/record_arguments.h"
#include "engine/recording_job.h"

#include <QObject>
#include <QString>
#include <memory>

class QTimer;

// marowen-record's recording: the arguments over the settings (in memory only), one
// recording job, its time and size on standard error, the stop on request, a reached limit
// or the end of the duration. Lives on the UI thread, where the job raises its events.
class TCommandLineRecorder : public QObject {
    Q_OBJECT
public:
    explicit TCommandLineRecorder(QObject* parent = nullptr);
    ~TCommandLineRecorder() override;

    // UI thread. The program folders, the store folder, the settings file name and the
    // watermark font as the GUI sets them at start-up, the built-in texts, then the settings
    // file is read. Nothing is written to it.
    static void LoadSettings();

    // UI thread. Starts the recording; false when it cannot start (the reason is printed and
    // ExitCode() tells the status).
    bool Start(const TRecordArguments& arguments);
    // UI thread. Ends the recording so that the file is complete; later calls do nothing.
    void RequestStop();

    int ExitCode() const { return FExitCode; }

Q_SIGNALS:
    // The recording has ended (its file is closed), with the process's exit status.
    void Finished(int exitCode);

private:
    bool BuildRequest(const TRecordArguments& arguments, TRecordingRequest& request);
    void ShowProgress(const TRecordingProgress& progress);
    void RecordingEnded(const TTerminateInfo& info);
    // Writes the frame log beside the recording when it was collected and prints a summary;
    // false when the file cannot be written.
    bool WriteFrameLog();
    bool Fail(const QString& message);

    std::unique_ptr<TRecordingJob> FJob;
    bool FStopping = false;
    bool FTerminal = false;
    QString FLastPrinted;
    int FLastWidth = 0;
    int FExitCode = 0;
    QString FOutputFileName;
};
