/*
 * Keeps a small locked note file for each recording in progress, so that a later start can finish
 * the ones whose process died. TRecordingNote::Create writes a header and the output's path under
 * a temporary name, locks the file and renames it; the object then holds the descriptor, and with
 * it the lock, until its destructor removes the note. RecoverInterruptedRecordings goes the other
 * way: it tries the lock on every note, reads the path back and rewrites that output. The kernel
 * drops a flock when its holder dies, so a dead owner needs no cleanup of its own.
 */
#include "engine/recording_notes.h"

#include "media/output_file_writer.h"
#include "media/output_rewriter.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray NoteHeader = QByteArrayLiteral("marowen-recording 1\n");
const QString NoteSuffix = QStringLiteral(".rec");

bool WriteAll(int AFd, const QByteArray& AData) {
    qsizetype done = 0;
    // A write may take only part of the data: of 50 bytes it may take 30, and the next round asks
    // for the other 20. A signal is no failure and is tried again; a write of 0 bytes ends the
    // loop, which could otherwise spin for ever.
    while (done < AData.size()) {
        const ssize_t n = ::write(AFd, AData.constData() + done, size_t(AData.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

QByteArray ReadAll(int AFd) {
    QByteArray data;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(AFd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return data;
        data.append(buffer, n);
        // An oversized file yields nothing, so NotedFile finds no header and the file is not taken
        // for a note.
        if (data.size() > 65536)
            return {};
    }
}

// The output named by a note, "" when the note is not one of ours.
QString NotedFile(const QByteArray& ANote) {
    if (!ANote.startsWith(NoteHeader))
        return {};
    // Everything after the 20 header bytes is the path, with no line end to strip, so a file name
    // may itself contain a line break.
    const QString file = QString::fromUtf8(ANote.mid(NoteHeader.size()));
    return QDir::isAbsolutePath(file) ? file : QString();
}

TRecoveredRecording Recover(const QString& AFile) {
    TRecoveredRecording r;
    r.FileName = AFile;
    // A rewrite that was cut short left its temporary file; the note says the output was ours.
    ::unlink(RewriteTempName(AFile).toUtf8().constData());
    const TRewriteResult rewrite = RewriteOutputFile(AFile, nullptr, true);
    r.Recovered = rewrite.Ok;
    r.Reason = rewrite.Error;
    return r;
}

} // namespace

QString RecordingNotesFolder() {
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // A relative value would depend on the current directory, and two starts could then look in
    // different folders.
    if (state.isEmpty() || !QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/marowen/recordings");
}

std::unique_ptr<TRecordingNote> TRecordingNote::Create(const QString& AFolder,
                                                       const QString& AFileName, QString& AError) {
    if (!QDir().mkpath(AFolder)) {
        AError = QStringLiteral("Cannot make the folder \"%1\"").arg(AFolder);
        return nullptr;
    }
    std::unique_ptr<TRecordingNote> note(new TRecordingNote);
    QString temp;
    for (int attempt = 0; attempt < 16 && note->FFd < 0; ++attempt) {
        const QString id = QString::number(QRandomGenerator::global()->generate64(), 36);
        // The leading dot and the .new ending keep a half-written note out of the *.rec listing
        // that recovery reads.
        temp = AFolder + QStringLiteral("/.") + id + QStringLiteral(".new");
        note->FNoteFile = AFolder + u'/' + id + NoteSuffix;
        note->FFd = ::open(temp.toUtf8().constData(),
                           O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (note->FFd < 0 && errno != EEXIST)
            break;
    }
    auto fail = [&] {
        // The message is built first, because unlink and close may change errno.
        AError = QStringLiteral("Cannot write a note in \"%1\" (%2)")
                     .arg(AFolder, QString::fromLocal8Bit(std::strerror(errno)));
        if (note->FFd >= 0) {
            ::unlink(temp.toUtf8().constData());
            ::close(note->FFd);
            note->FFd = -1;
        }
        note->FNoteFile.clear();
        return nullptr;
    };
    if (note->FFd < 0)
        return fail();
    // Locked before it gets the name that others look for.
    if (::flock(note->FFd, LOCK_EX | LOCK_NB) != 0 ||
        !WriteAll(note->FFd, NoteHeader + AFileName.toUtf8()) || ::fsync(note->FFd) != 0 ||
        ::rename(temp.toUtf8().constData(), note->FNoteFile.toUtf8().constData()) != 0)
        return fail();
    SyncFolderOf(note->FNoteFile);
    return note;
}

// Unlinks before closing, since closing gives up the lock: a named note without a lock would read
// as a crashed recording. FFd is negative only after a failed Create, which has cleaned up
// already.
TRecordingNote::~TRecordingNote() {
    if (FFd < 0)
        return;
    ::unlink(FNoteFile.toUtf8().constData());
    ::close(FFd);
}

std::vector<TRecoveredRecording> RecoverInterruptedRecordings(const QString& AFolder) {
    std::vector<TRecoveredRecording> results;
    const QStringList notes =
        QDir(AFolder).entryList({QStringLiteral("*") + NoteSuffix}, QDir::Files, QDir::Name);
    for (const QString& name : notes) {
        const QString path = AFolder + u'/' + name;
        const QByteArray pathBytes = path.toUtf8();
        const int fd = ::open(pathBytes.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        // Held by a running recording, or by another process recovering it; or taken up and
        // removed by another between our open and our lock.
        struct stat opened {}, named {};
        // While the descriptor is open its inode number cannot be reused, so equal inode and
        // device numbers prove that the name still leads to the file locked here.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &opened) != 0 ||
            ::lstat(pathBytes.constData(), &named) != 0 || opened.st_ino != named.st_ino ||
            opened.st_dev != named.st_dev) {
            ::close(fd);
            continue;
        }
        const QString file = NotedFile(ReadAll(fd));
        struct stat st {};
        // lstat does not follow a link, so a symbolic link in the output's place is reported and
        // not rewritten. An output that no longer exists gives no result, but its note still goes.
        if (!file.isEmpty() && ::lstat(file.toUtf8().constData(), &st) == 0) {
            if (S_ISREG(st.st_mode))
                results.push_back(Recover(file));
            else
                results.push_back({file, false, QStringLiteral("It is not a file")});
        }
        // Removed while still locked, so that no one else takes it up.
        ::unlink(pathBytes.constData());
        ::close(fd);
    }
    return results;
}
