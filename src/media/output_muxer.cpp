/*
 * Drives one libavformat muxing context from set-up to a closed file. The order is Create,
 * AddStream, OpenFile, WriteHeader, WritePacket per packet, WriteTrailer and Finish, with
 * EndInterleaving among the packets once the library need no longer order them. Packets arrive in
 * the encoder's time base and leave through FWriter in the stream's. Failures gather in FErrorCode
 * and FDiskFull, which stop further packets and which Finish turns into a message.
 */
#include "media/output_muxer.h"

#include "media/output_rewriter.h"

#include <QFileInfo>
#include <algorithm>

namespace {
// Shared by the fragment length in OpenFile and the flush interval in PushToFile, so both kinds of
// container reach the file at the same pace.
constexpr int64_t PushIntervalUs = 1000000;
}

TOutputMuxer::~TOutputMuxer() {
    if (FContext) {
        FContext->pb = nullptr; // owned by the writer
        avformat_free_context(FContext);
    }
}

const AVOutputFormat* TOutputMuxer::FindContainer(const QString& AFileName,
                                                  const QString& AFormatName, QString& AError) {
    // A given name settles it: "matroska" wins over a file called "a.mp4", and an unknown name
    // fails without falling back to the extension.
    if (!AFormatName.isEmpty()) {
        const AVOutputFormat* format =
            av_guess_format(AFormatName.toUtf8().constData(), nullptr, nullptr);
        if (!format)
            AError = QStringLiteral("Unknown output format \"%1\" (-f)").arg(AFormatName);
        return format;
    }
    const AVOutputFormat* format =
        av_guess_format(nullptr, AFileName.toUtf8().constData(), nullptr);
    if (!format)
        AError = QStringLiteral("Cannot tell the container of \"%1\" from its extension; "
                                "name it with -f")
                     .arg(AFileName);
    return format;
}

std::unique_ptr<TOutputMuxer> TOutputMuxer::Create(const AVOutputFormat* AFormat,
                                                   const QString& AFileName, const int* AStrict,
                                                   QString& AError) {
    std::unique_ptr<TOutputMuxer> muxer(new TOutputMuxer);
    muxer->FFileName = AFileName;
    const int err = avformat_alloc_output_context2(&muxer->FContext, AFormat, nullptr,
                                                   AFileName.toUtf8().constData());
    if (err < 0) {
        AError = QStringLiteral("Cannot set up the output \"%1\"%2").arg(AFileName, AvReason(err));
        return nullptr;
    }
    // A pointer, because 0 is itself a valid compliance level and could not stand for "not given".
    if (AStrict)
        muxer->FContext->strict_std_compliance = *AStrict;
    muxer->FFragmented = IsFragmentedWhileRecording(AFormat);
    return muxer;
}

void TOutputMuxer::CopyMetadata(const AVDictionary* AMetadata) {
    av_dict_copy(&FContext->metadata, AMetadata, 0);
}

AVStream* TOutputMuxer::AddStream(const AVCodecContext* AEncoder) {
    AVStream* stream = avformat_new_stream(FContext, nullptr);
    avcodec_parameters_from_context(stream->codecpar, AEncoder);
    // A wish only: the muxer may pick another time base when it is initialised, which is why
    // WritePacket rescales.
    stream->time_base = AEncoder->time_base;
    return stream;
}

bool TOutputMuxer::OpenFile(TOutputFileWriter::TMode AMode,
                            const TOutputFileWriter::TTestDisk& ATestDisk, const QString& AStreams,
                            QString& AError) {
    FWriter = TOutputFileWriter::Open(FFileName, AMode, ATestDisk, AError);
    if (!FWriter)
        return false;
    FContext->pb = FWriter->Context();
    TakeAvLogError();
    AVDictionary* options = nullptr;
    // A fragment every second. The index is written with the first fragment, once every
    // stream has data (delay_moov: so it keeps the edit lists that a standard file has).
    if (FFragmented) {
        av_dict_set(&options, "movflags", "+delay_moov", 0);
        av_dict_set_int(&options, "frag_duration", PushIntervalUs, 0);
    }
    // Initialises the muxer with the streams added so far, so AddStream has to be done by now. The
    // options are consumed here, and WriteHeader passes none.
    const int err = avformat_init_output(FContext, &options);
    av_dict_free(&options);
    if (err < 0) {
        AError = QStringLiteral("Cannot put %1 into the %2 container \"%3\"%4")
                     .arg(AStreams, QString::fromUtf8(FContext->oformat->name), FFileName,
                          AvReason(err));
        return false;
    }
    return true;
}

bool TOutputMuxer::WriteHeader(QString& AError) {
    TakeAvLogError();
    const int err = avformat_write_header(FContext, nullptr);
    if (err < 0) {
        AError =
            QStringLiteral("Cannot write the header of \"%1\"%2").arg(FFileName, AvReason(err));
        return false;
    }
    FHeaderWritten = true;
    avio_flush(FContext->pb);
    return true;
}

void TOutputMuxer::PushToFile() {
    // A fragmented file is written out by the muxer itself, fragment by fragment.
    if (FFragmented || FWrittenUs - FPushedUs < PushIntervalUs)
        return;
    FPushedUs = FWrittenUs;
    avio_flush(FContext->pb);
}

bool TOutputMuxer::WritePacket(AVPacket* APacket, const AVCodecContext* AEncoder,
                               AVStream* AStream) {
    if (Failed())
        return false;
    APacket->stream_index = AStream->index;
    // One tick of the encoder's time base, so that the last picture counts in the written time: at
    // 1/25 that is 40000 microseconds.
    if (APacket->duration <= 0 && AEncoder->codec_type == AVMEDIA_TYPE_VIDEO)
        APacket->duration = 1;
    // Packets with B-frames come out of display order, hence the maximum: at 1/25, pts 3 gives
    // 160000, and a following pts 1 (80000) leaves it there. This has to run before the rescale
    // below, as it reads encoder time.
    if (APacket->pts != AV_NOPTS_VALUE)
        FWrittenUs = std::max(FWrittenUs, av_rescale_q(APacket->pts + APacket->duration,
                                                       AEncoder->time_base, MicrosecondBase));
    // Counted before the write, because av_interleaved_write_frame takes the packet over and
    // leaves it blank.
    FPacketBytes += APacket->size;
    av_packet_rescale_ts(APacket, AEncoder->time_base, AStream->time_base);
    const int err =
        FDirect ? av_write_frame(FContext, APacket) : av_interleaved_write_frame(FContext, APacket);
    if (err < 0) {
        FErrorCode = err;
        return false;
    }
    PushToFile();
    // This packet is written and still returns true; the next call is refused by Failed().
    if (FWriter->SpaceLow())
        FDiskFull = true;
    return true;
}

// A null packet drains the library's queue. It must happen before FDirect is set, or direct
// packets would overtake queued ones.
void TOutputMuxer::EndInterleaving() {
    const int err = av_interleaved_write_frame(FContext, nullptr);
    if (err < 0)
        FErrorCode = err;
    FDirect = true;
}

void TOutputMuxer::WriteTrailer() {
    SetError(av_write_trailer(FContext), true);
}

void TOutputMuxer::SetError(int AError, bool AKeepFirst) {
    // With -28 stored, -5 is dropped when AKeepFirst and replaces it otherwise. Zero and positive
    // results change nothing.
    if (AError < 0 && !(AKeepFirst && FErrorCode))
        FErrorCode = AError;
}

QString TOutputMuxer::Finish() {
    QString closeError;
    // Runs even after a failure, so that the descriptor is closed. The checks below go from cause
    // to consequence: a full disk or a write's errno says more than the muxer error that follows
    // from it.
    const bool closed = FWriter->Finish(closeError);
    FFinishedSize = FWriter->Size();
    if (FDiskFull)
        return QStringLiteral("The disk is full: \"%1\" was ended and closed").arg(FFileName);
    if (FWriter->WriteError())
        return QStringLiteral("Writing \"%1\" failed (%2)")
            .arg(FFileName, AvErrorText(AVERROR(FWriter->WriteError())));
    if (FErrorCode)
        return QStringLiteral("Encoding \"%1\" failed%2").arg(FFileName, AvReason(FErrorCode));
    if (!closed)
        return closeError;
    // Reached with no failure recorded. A disk that ran low has returned above, which matters
    // because the rewrite needs room for a second copy.
    if (FFragmented && FHeaderWritten && FWriter->Size() > 0) {
        const TRewriteResult rewrite = RewriteOutputFile(FFileName, FContext->oformat, false);
        if (!rewrite.Ok)
            return rewrite.Error +
                   QStringLiteral("; the file as it was recorded is kept and plays");
        FFinishedSize = QFileInfo(FFileName).size();
    }
    return QString();
}

int64_t TOutputMuxer::Size() const {
    // -1 until Finish has run, so 0 is a real finished size.
    if (FFinishedSize >= 0)
        return FFinishedSize;
    return FFragmented ? std::max(FWriter->Size(), FPacketBytes) : FWriter->Size();
}
