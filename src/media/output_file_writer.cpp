/*
 * Carries the bytes that libavformat produces to a file descriptor and keeps count of them. Open
 * ties the descriptor to an AVIOContext whose callbacks lead back to this object: WritePacket to
 * Write, and Seek, which just moves FPos. Write first lets EnsureReserve allocate ahead of the
 * data, then writes at FPos and grows FSize. A failed write stays in FWriteError and stops later
 * ones, while a reserve that cannot grow sets FSpaceLow and lets writes go on. Finish comes last,
 * since it closes the descriptor.
 */
#include "media/output_file_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::unique_ptr<TOutputFileWriter> TOutputFileWriter::Open(const QString& AFileName, TMode AMode,
                                                           const TTestDisk& ATestDisk,
                                                           QString& AError, int ABufferBytes) {
    std::unique_ptr<TOutputFileWriter> w(new TOutputFileWriter);
    w->FFileName = AFileName;
    const QByteArray path = AFileName.toUtf8();
    struct stat st {};
    const bool existed = ::lstat(path.constData(), &st) == 0;
    if (existed && S_ISDIR(st.st_mode)) {
        AError = QStringLiteral("Cannot write the output \"%1\" (it is a folder)").arg(AFileName);
        return nullptr;
    }
    const bool createNew = AMode == TMode::CreateNew;
    // O_EXCL also refuses a symbolic link at the name, dangling or not.
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (createNew ? O_EXCL | O_NOFOLLOW : 0);
    w->FFd = ::open(path.constData(), flags, 0644);
    if (w->FFd < 0) {
        if (createNew && errno == EEXIST)
            AError = QStringLiteral("Cannot write the output \"%1\": a file of that name "
                                    "appeared and was left as it is")
                         .arg(AFileName);
        else
            AError = QStringLiteral("Cannot write the output \"%1\" (%2)")
                         .arg(AFileName, QString::fromLocal8Bit(std::strerror(errno)));
        return nullptr;
    }
    // Decides two later steps: whether the destructor may remove an unwritten file, and whether
    // Finish syncs the folder.
    w->FCreated = createNew || !existed;
    w->FTruncateAtFirstWrite = !createNew;
    if (ATestDisk.DiskBytes >= 0)
        w->FTestDiskBytes = ATestDisk.DiskBytes;
    if (ATestDisk.ReserveBytes >= 0)
        w->FReserveBytes = ATestDisk.ReserveBytes;
    // A test reserve of 0 switches reserving off; a negative one keeps the default of 8 MiB.
    w->FReserveOn = w->FReserveBytes > 0;
    auto* buffer = static_cast<unsigned char*>(av_malloc(size_t(ABufferBytes)));
    w->FContext = avio_alloc_context(buffer, ABufferBytes, 1, w.get(), nullptr,
                                     &TOutputFileWriter::WritePacket, &TOutputFileWriter::Seek);
    if (!w->FContext) {
        av_free(buffer);
        AError = QStringLiteral("Out of memory");
        return nullptr;
    }
    return w;
}

// Nothing is flushed here, so a new file whose bytes all sit in the buffer still counts as
// unwritten and is removed. The buffer is freed through the context because avio_context_free does
// not free it.
TOutputFileWriter::~TOutputFileWriter() {
    if (FContext) {
        av_freep(&FContext->buffer);
        avio_context_free(&FContext);
    }
    if (FFd >= 0) {
        ReleaseReserve();
        ::close(FFd);
        if (FCreated && !FWritten)
            ::unlink(FFileName.toUtf8().constData());
    }
}

int TOutputFileWriter::WritePacket(void* AOpaque, uint8_t* ABuffer, int ASize) {
    return static_cast<TOutputFileWriter*>(AOpaque)->Write(ABuffer, ASize);
}

int64_t TOutputFileWriter::Seek(void* AOpaque, int64_t AOffset, int AWhence) {
    auto* w = static_cast<TOutputFileWriter*>(AOpaque);
    int64_t pos = 0;
    switch (AWhence & ~AVSEEK_FORCE) {
    // A size query, not a move: FPos stays. A file to be replaced reports 0 until its first write,
    // whatever it still holds.
    case AVSEEK_SIZE:
        return w->FSize;
    case SEEK_SET:
        pos = AOffset;
        break;
    case SEEK_CUR:
        pos = w->FPos + AOffset;
        break;
    case SEEK_END:
        pos = w->FSize + AOffset;
        break;
    default:
        return AVERROR(EINVAL);
    }
    if (pos < 0)
        return AVERROR(EINVAL);
    w->FPos = pos;
    return pos;
}

int TOutputFileWriter::Write(const uint8_t* ABuffer, int ASize) {
    if (FWriteError)
        return AVERROR(FWriteError);
    if (!FWritten) {
        FWritten = true;
        // Only now is the old content of a replaced file given up.
        if (FTruncateAtFirstWrite && ::ftruncate(FFd, 0) != 0) {
            FWriteError = errno;
            return AVERROR(FWriteError);
        }
    }
    // Where this block will end, not where the file ends: a muxer that seeks back to patch its
    // header gets an end far below FSize.
    const int64_t end = FPos + ASize;
    EnsureReserve(end);
    if (FTestDiskBytes >= 0 && end > std::max(FTestDiskBytes, FReservedEnd)) {
        FWriteError = ENOSPC;
        return AVERROR(ENOSPC);
    }
    int64_t done = 0;
    while (done < ASize) {
        // pwrite may take part of the block: if 20000 of 32768 bytes go, the next round writes
        // 12768 at FPos + 20000. It ignores the descriptor's own offset, so Seek needs no system
        // call.
        const ssize_t n = ::pwrite(FFd, ABuffer + done, size_t(ASize - done), FPos + done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            FWriteError = errno;
            return AVERROR(FWriteError);
        }
        done += n;
    }
    // Moved once the whole block is down, so a failed write leaves both counts as they were.
    FPos = end;
    FSize = std::max(FSize, end);
    return ASize;
}

void TOutputFileWriter::EnsureReserve(int64_t AEnd) {
    if (!FReserveOn || FSpaceLow)
        return;
    // Keep at least half the reserve, and a thousandth of the file for long recordings
    // (their index grows with them), allocated ahead of the data.
    const int64_t low = std::max(FReserveBytes / 2, AEnd / 1024);
    if (FReservedEnd - AEnd >= low)
        return;
    // With 8 MiB, low is 4 MiB: a first write ending at 32 KiB reserves up to 8 MiB + 32 KiB, and
    // the next call to fallocate waits until less than 4 MiB is left. Past 4 GiB the thousandth
    // takes over: at 8 GiB low is 8 MiB.
    const int64_t newEnd = AEnd + 2 * low;
    if (FTestDiskBytes >= 0 && newEnd > FTestDiskBytes) {
        FSpaceLow = true;
        return;
    }
    const int64_t from = std::max(FReservedEnd, FSize);
    // fallocate rejects a length of zero or less, and that error would end in the last branch and
    // switch the reserve off.
    if (newEnd <= from)
        return;
    if (::fallocate(FFd, FALLOC_FL_KEEP_SIZE, from, newEnd - from) == 0) {
        FReservedEnd = newEnd;
    } else if (errno == ENOSPC || errno == EDQUOT) {
        FSpaceLow = true;
    } else {
        FReserveOn = false; // the file system cannot reserve: write without a reserve
    }
}

void TOutputFileWriter::ReleaseReserve() {
    if (FReservedEnd > FSize) {
        ::fallocate(FFd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, FSize, FReservedEnd - FSize);
        FReservedEnd = 0;
    }
}

bool TOutputFileWriter::Finish(QString& AError) {
    // Has to precede the rest: it runs Write, which may still set FWriteError or grow FSize and
    // the reserve.
    avio_flush(FContext);
    ReleaseReserve();
    bool ok = FWriteError == 0;
    // The file is reported finished only once it is on the disk.
    if (ok && ::fsync(FFd) != 0 && errno != EINVAL && errno != EROFS) {
        FWriteError = errno;
        ok = false;
    }
    // Its name too, here rather than at the creation: a folder's sync can take a busy disk a
    // good part of a second, which a recording's start cannot spare.
    if (ok && FCreated)
        SyncFolderOf(FFileName);
    if (::close(FFd) != 0)
        ok = false;
    // Tells the destructor that the file is done: it neither closes again nor removes an empty
    // result.
    FFd = -1;
    if (!ok)
        AError = QStringLiteral("Writing \"%1\" failed (%2)")
                     .arg(FFileName,
                          QString::fromLocal8Bit(std::strerror(FWriteError ? FWriteError : errno)));
    return ok;
}

void SyncFolderOf(const QString& AFileName) {
    // "/a/b.mp4" gives "/a", "/b.mp4" gives "/", and a bare "b.mp4" gives ".".
    const qsizetype slash = AFileName.lastIndexOf(u'/');
    const QByteArray folder = slash < 0
                                  ? QByteArray(".")
                                  : (slash == 0 ? QByteArray("/") : AFileName.left(slash).toUtf8());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}
