#pragma once

#include "engine/recording_notes.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <thread>
#include <vector>

// The program's start finishes the recordings that a crash or a kill cut short, on a thread of
// its own (a long recording takes seconds to rewrite), and then tells the user which files
// were recovered and which were left as they were.
class TRecordingRecovery {
public:
    TRecordingRecovery() = default;
    // Main thread. Waits for a rewrite that still runs: a file is never left half done.
    ~TRecordingRecovery();
    TRecordingRecovery(const TRecordingRecovery&) = delete;
    TRecordingRecovery& operator=(const TRecordingRecovery&) = delete;

    // Main thread. The report's box belongs to AParent; nothing is shown when there was nothing
    // to recover, or when AParent is gone by then.
    void Start(QWidget* AParent, const QString& ANotesFolder = RecordingNotesFolder());

    // The user's text for the results ("" when there are none).
    static QString ReportText(const std::vector<TRecoveredRecording>& AResults);

private:
    std::thread FThread;
};
