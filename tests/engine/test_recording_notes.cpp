/*
 * Drives a recording's note through its life: created and held while the recording runs, deleted
 * with its object, or left behind by a dead process and picked up by RecoverInterruptedRecordings.
 * The fixture gives each test a scratch notes folder, so a recovery pass meets just the notes that
 * test made. Dead owners are imitated by copying a live note under another name. The recovery
 * tests check both sides of a pass: the results it returns, and what it leaves in the notes folder
 * and in the recordings.
 */
#include "engine/recording_notes.h"
#include "media/output_rewriter.h"
#include "support/test_tools.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

// The notes of recordings in progress, and what the next start does with those whose owner died.

namespace {

class RecordingNotes : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Dir.isValid());
        // Nothing creates this folder here, so the first Create has to make it together with its
        // parents.
        Notes = Dir.filePath("state/marowen/recordings");
    }
    QString File(const QString& AName) const { return Dir.filePath(AName); }
    // Hidden files are listed too, so a leftover whose name starts with a dot would fail the
    // emptiness checks. A missing folder also gives an empty list.
    QStringList NoteFiles() const { return QDir(Notes).entryList(QDir::Files | QDir::Hidden); }

    // A note like one that a process left when it died: same content, nobody holds it.
    void LeaveDeadNote(const QString& AFileName) {
        QString error;
        const auto live = TRecordingNote::Create(Notes, AFileName, error);
        ASSERT_TRUE(live) << error.toStdString();
        // The copy is made while the live note still exists; on return that note's own file goes
        // and just the dead- copy stays. QFile::copy refuses to overwrite, so each dead note in a
        // test needs a different recording name.
        ASSERT_TRUE(QFile::copy(live->NoteFile(),
                                Notes + "/dead-" + QFileInfo(AFileName).fileName() + ".rec"));
    }

    QTemporaryDir Dir = MakeScratchDir();
    QString Notes;
};

QByteArray ReadFile(const QString& AFileName) {
    QFile f(AFileName);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST_F(RecordingNotes, ANoteLivesAsLongAsItsRecordingAndIsNeverTakenWhileItRuns) {
    const QString file = File("running.mp4");
    QFile(file).open(QIODevice::WriteOnly);
    QString error;
    {
        const auto note = TRecordingNote::Create(Notes, file, error);
        ASSERT_TRUE(note) << error.toStdString();
        EXPECT_EQ(NoteFiles(), QStringList{QFileInfo(note->NoteFile()).fileName()});
        // The note is still held here, so the pass must neither report the recording nor delete
        // the note.
        EXPECT_TRUE(RecoverInterruptedRecordings(Notes).empty());
        EXPECT_EQ(NoteFiles().size(), 1);
    }
    EXPECT_TRUE(NoteFiles().isEmpty());
    // A folder that cannot be made: no note, and a reason.
    QFile(File("plain")).open(QIODevice::WriteOnly);
    // "plain" is an ordinary file, so no folder can be made beneath it, whatever rights the test
    // runs with.
    EXPECT_FALSE(TRecordingNote::Create(File("plain/notes"), file, error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(RecordingNotes, TheNextStartFinishesWhatADeadRecorderLeftAndReportsWhatItCannot) {
    // A fragmented recording, with the temporary file of a finish that was cut short.
    const QString fragmented = File("cut short.mp4");
    // One fragment per 1,000,000 microseconds and an empty header at the front, as in a recording
    // cut off before its finish. Three seconds at 10 frames per second give the 30 frames counted
    // after recovery.
    ASSERT_TRUE(RunFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=10:d=3", "-c:v",
                           "mpeg4", "-movflags", "frag_keyframe+empty_moov", "-frag_duration",
                           "1000000", fragmented}));
    QFile(RewriteTempName(fragmented)).open(QIODevice::WriteOnly);
    const QString junk = File("junk.wmv");
    {
        QFile f(junk);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(3000, 'j'));
    }
    LeaveDeadNote(fragmented);
    LeaveDeadNote(junk);
    // No such file is ever created, so three notes lead to two results: a vanished recording is
    // dropped silently.
    LeaveDeadNote(File("gone.flv")); // removed by the user since

    const std::vector<TRecoveredRecording> results = RecoverInterruptedRecordings(Notes);
    ASSERT_EQ(results.size(), 2u);
    for (const TRecoveredRecording& r : results) {
        SCOPED_TRACE(r.FileName.toStdString());
        if (r.FileName == fragmented) {
            EXPECT_TRUE(r.Recovered) << r.Reason.toStdString();
            EXPECT_TRUE(IsStandardMp4(TopLevelBoxes(fragmented)));
            EXPECT_EQ(CountVideoFrames(fragmented), 30);
            EXPECT_FALSE(QFile::exists(RewriteTempName(fragmented)));
        } else {
            EXPECT_EQ(r.FileName, junk);
            EXPECT_FALSE(r.Recovered);
            EXPECT_TRUE(r.Reason.contains(junk)) << r.Reason.toStdString();
            // A recording that cannot be recovered must keep its bytes exactly.
            EXPECT_EQ(ReadFile(junk), QByteArray(3000, 'j'));
        }
    }
    EXPECT_TRUE(NoteFiles().isEmpty()) << NoteFiles().join(' ').toStdString();
    // The note of the failed recording is gone as well, so a failure is reported once and not at
    // every start.
    EXPECT_TRUE(RecoverInterruptedRecordings(Notes).empty());
}
