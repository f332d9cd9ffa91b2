#pragma once

#include "media/av_support.h"
#include "media/output_file_writer.h"

#include <QString>
#include <memory>

// The container of a task's output and the file under it. The stream encoders add their
// streams and hand it their packets; packets pass through the interleaver until only one
// stream is left open (EndInterleaving), then go straight to the file. A failed write or a
// disk that is filling up makes Failed() true, and the task ends the file.
//
// What is written reaches the file at least every second of output, so that a process that
// dies loses at most about that much: MP4 and MOV are written as fragments (one per second)
// and rewritten into a standard file by Finish; the others are flushed.
// Set up on the owner thread; the task's worker writes.
class TOutputMuxer {
public:
    ~TOutputMuxer();
    TOutputMuxer(const TOutputMuxer&) = delete;
    TOutputMuxer& operator=(const TOutputMuxer&) = delete;

    // Owner thread. The container named by AFormatName (-f), else the one the file name's
    // extension names (.wmv is ASF); null with AError when there is none.
    static const AVOutputFormat* FindContainer(const QString& AFileName, const QString& AFormatName,
                                               QString& AError);
    // Owner thread. A muxer for that container, with the given compliance (-strict) if any.
    static std::unique_ptr<TOutputMuxer> Create(const AVOutputFormat* AFormat,
                                                const QString& AFileName, const int* AStrict,
                                                QString& AError);

    // Owner thread.
    const AVOutputFormat* Format() const { return FContext->oformat; }
    int Compliance() const { return FContext->strict_std_compliance; }
    void CopyMetadata(const AVDictionary* AMetadata);
    // A stream for what AEncoder (opened) gives, in its time base.
    AVStream* AddStream(const AVCodecContext* AEncoder);
    // Checks the file (it is emptied only when the task writes) and the streams against the
    // container. AStreams names the streams for the message ("mpeg4 video and aac sound").
    bool OpenFile(TOutputFileWriter::TMode AMode, const TOutputFileWriter::TTestDisk& ATestDisk,
                  const QString& AStreams, QString& AError);

    // Worker thread.
    bool WriteHeader(QString& AError);
    // AEncoder's packet into AStream; false once the output failed.
    bool WritePacket(AVPacket* APacket, const AVCodecContext* AEncoder, AVStream* AStream);
    // Empties the interleaver; later packets go straight to the file.
    void EndInterleaving();
    void WriteTrailer();
    // Gives the writer's reserve back and closes the file, then rewrites a fragmented file into
    // a standard one; the failure of the output, if any, in words ("" when it was written and
    // closed well). A failed rewrite leaves the fragmented file, which plays.
    QString Finish();

    bool Failed() const { return FErrorCode != 0 || FDiskFull; }
    int ErrorCode() const { return FErrorCode; }
    // The first failure wins when AKeepFirst, otherwise the latest.
    void SetError(int AError, bool AKeepFirst = false);
    bool Interleaving() const { return !FDirect; }
    // Bytes in the file so far; while a fragment is being gathered, at least the bytes of the
    // packets handed over (so that a size limit is seen in time); once finished, the file's.
    int64_t Size() const;
    // Microseconds of output written so far.
    int64_t WrittenUs() const { return FWrittenUs; }

private:
    TOutputMuxer() = default;
    // Every second of output: the buffered bytes are written.
    void PushToFile();

    QString FFileName;
    AVFormatContext* FContext = nullptr;
    std::unique_ptr<TOutputFileWriter> FWriter;
    int64_t FWrittenUs = 0;
    int64_t FPacketBytes = 0;
    int64_t FFinishedSize = -1;
    int64_t FPushedUs = 0;
    bool FFragmented = false;
    bool FHeaderWritten = false;
    bool FDirect = false;
    int FErrorCode = 0;
    bool FDiskFull = false;
};
