#pragma once

#include <QString>
#include <memory>
#include <vector>

// The recordings in progress are noted in the per-user state folder, so that one cut short by
// a crash or a kill (of the program or of marowen-record) is finished at the next start. A
// note is a file in RecordingNotesFolder() that names the output. Its owner keeps it
// locked (flock) while the recording runs: a note whose lock can be taken belongs to a process
// that has died. Notes appear under their final name already locked.

// $XDG_STATE_HOME/marowen/recordings, by default ~/.local/state/marowen/recordings.
QString RecordingNotesFolder();

class TRecordingNote {
public:
    // Any thread. Notes AFileName (absolute) as being recorded; null with AError when the note
    // cannot be written (the recording goes on without one).
    static std::unique_ptr<TRecordingNote> Create(const QString& AFolder, const QString& AFileName,
                                                  QString& AError);
    // The recording has ended: the note is removed.
    ~TRecordingNote();
    TRecordingNote(const TRecordingNote&) = delete;
    TRecordingNote& operator=(const TRecordingNote&) = delete;

    const QString& NoteFile() const { return FNoteFile; }

private:
    TRecordingNote() = default;
    QString FNoteFile;
    int FFd = -1;
};

struct TRecoveredRecording {
    QString FileName;
    bool Recovered = false; // finished as a stop would have; else left as it was
    QString Reason;         // why it could not be recovered
};

// Any thread. Finishes the noted recordings whose owner has died and removes their notes; notes
// of running recordings are left alone. Takes as long as the rewrites take.
std::vector<TRecoveredRecording> RecoverInterruptedRecordings(const QString& AFolder);
