#pragma once

#include "media/av_support.h"

#include <QString>
#include <cstdint>

// The output file under the muxer: an AVIOContext over a file descriptor that counts what is
// written and keeps disk space reserved ahead of the write position (fallocate beyond the end
// of the file), so that a disk that fills up still leaves room for the trailer. When the
// reserve cannot grow any more the writer reports SpaceLow() and the task ends the file.
//
// A new output is created exclusively: a file or a symbolic link that appeared at the name
// is neither written nor followed. An output that may replace a file (the user chose so) is
// opened without truncating it and emptied at the first write. Either is removed again if it
// was created here and nothing was ever written. Finish puts the file (and the name of one it
// created) on the disk (fsync) before it reports success. One thread uses a writer.
class TOutputFileWriter {
public:
    // For tests: a disk with ADiskBytes free (the reserve counts), reserve of AReserveBytes.
    struct TTestDisk {
        int64_t DiskBytes = -1; // -1: the real disk
        int64_t ReserveBytes = -1;
    };

    enum class TMode { CreateNew, MayReplace };

    // ABufferBytes: what the muxer gathers before a write (a rewrite copies in big pieces).
    static std::unique_ptr<TOutputFileWriter> Open(const QString& AFileName, TMode AMode,
                                                   const TTestDisk& ATestDisk, QString& AError,
                                                   int ABufferBytes = 32768);
    ~TOutputFileWriter();

    AVIOContext* Context() { return FContext; }
    // Bytes in the file so far (what the muxer has flushed to the writer).
    int64_t Size() const { return FSize; }
    bool SpaceLow() const { return FSpaceLow; }
    // The errno of the first failed write, 0 if none.
    int WriteError() const { return FWriteError; }
    // Flushes, gives back the reserve beyond the end, syncs and closes. False with AError on
    // failure.
    bool Finish(QString& AError);

private:
    TOutputFileWriter() = default;
    static int WritePacket(void* AOpaque, uint8_t* ABuffer, int ASize);
    static int64_t Seek(void* AOpaque, int64_t AOffset, int AWhence);
    int Write(const uint8_t* ABuffer, int ASize);
    void EnsureReserve(int64_t AEnd);
    void ReleaseReserve();

    QString FFileName;
    int FFd = -1;
    bool FCreated = false;
    bool FTruncateAtFirstWrite = false;
    bool FWritten = false;
    AVIOContext* FContext = nullptr;
    int64_t FPos = 0;
    int64_t FSize = 0;
    bool FReserveOn = true;
    int64_t FReserveBytes = 8 << 20;
    int64_t FReservedEnd = 0;
    int64_t FTestDiskBytes = -1;
    bool FSpaceLow = false;
    int FWriteError = 0;
};

// Puts the folder entry of AFileName (a creation or a rename) on the disk. Best effort.
void SyncFolderOf(const QString& AFileName);
