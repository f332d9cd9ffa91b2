/*
 * Copies the packets of a recorded file, without decoding them, into a hidden temporary file
 * beside it and renames that over the original. RewriteOutputFile maps the sound and picture
 * streams, opens the writer, moves the packets across, writes the trailer and syncs before the
 * rename. A failure on the way leaves the original as it was. With ATolerateDamage, unreadable
 * data ends or thins the copy and sets Damaged instead of failing.
 */
#include "media/output_rewriter.h"

#include "media/output_file_writer.h"

#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

struct TOutputContextFree {
    void operator()(AVFormatContext* c) const {
        // Cleared without being read, so it does not matter that the writer may already be gone.
        c->pb = nullptr; // owned by the writer
        avformat_free_context(c);
    }
};
using TOutputContextPtr = std::unique_ptr<AVFormatContext, TOutputContextFree>;

// Cover art also counts as a video stream in libavformat, so it is told apart by its disposition.
// Subtitle and data streams are left out.
bool TakesStream(const AVStream* AStream) {
    const AVMediaType type = AStream->codecpar->codec_type;
    return (type == AVMEDIA_TYPE_VIDEO && !(AStream->disposition & AV_DISPOSITION_ATTACHED_PIC)) ||
           type == AVMEDIA_TYPE_AUDIO;
}

} // namespace

bool IsFragmentedWhileRecording(const AVOutputFormat* AFormat) {
    if (!AFormat)
        return false;
    const QByteArray name(AFormat->name);
    return name == "mp4" || name == "mov";
}

// "/v/a.mp4" gives "/v/.a.mp4.part". Staying in the same folder lets the final rename replace the
// file in one step.
QString RewriteTempName(const QString& AFileName) {
    const QFileInfo info(AFileName);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".part");
}

TRewriteResult RewriteOutputFile(const QString& AFileName, const AVOutputFormat* AFormat,
                                 bool ATolerateDamage) {
    TRewriteResult result;
    const QString temp = RewriteTempName(AFileName);
    std::unique_ptr<TOutputFileWriter> writer;
    // The writer is set once Open has succeeded, so a file that already held the temporary name is
    // not deleted. The unlink is needed because the writer's destructor keeps a file that has been
    // written to.
    auto fail = [&](const QString& AWhy) {
        if (writer) {
            writer.reset();
            ::unlink(temp.toUtf8().constData());
        }
        result.Ok = false;
        result.Error = QStringLiteral("Cannot finish \"%1\" (%2)").arg(AFileName, AWhy);
        return result;
    };

    const QByteArray path = AFileName.toUtf8();
    const AVOutputFormat* format =
        AFormat ? AFormat : av_guess_format(nullptr, path.constData(), nullptr);
    if (!format)
        return fail(QStringLiteral("unknown container"));

    AVFormatContext* rawIn = nullptr;
    int err = avformat_open_input(&rawIn, path.constData(), nullptr, nullptr);
    if (err < 0)
        return fail(AvErrorText(err));
    TAvInputPtr in(rawIn);
    avformat_find_stream_info(in.get(), nullptr); // FLV's streams are known only from packets

    AVFormatContext* rawOut = nullptr;
    // The format is passed because ".part" names no container. The name matters too: with
    // faststart the muxer reads its data back through it.
    err = avformat_alloc_output_context2(&rawOut, format, nullptr, temp.toUtf8().constData());
    if (err < 0)
        return fail(AvErrorText(err));
    TOutputContextPtr out(rawOut);
    // Input index to output index, -1 for streams left out: data, video, sound gives -1, 0, 1.
    std::vector<int> map(in->nb_streams, -1);
    for (unsigned i = 0; i < in->nb_streams; ++i) {
        const AVStream* from = in->streams[i];
        if (!TakesStream(from))
            continue;
        AVStream* to = avformat_new_stream(out.get(), nullptr);
        if (!to || avcodec_parameters_copy(to->codecpar, from->codecpar) < 0)
            return fail(QStringLiteral("out of memory"));
        // A tag from the source container may not suit the target; with 0 the muxer picks its own.
        to->codecpar->codec_tag = 0;
        to->time_base = from->time_base;
        map[i] = to->index;
    }
    if (out->nb_streams == 0)
        return fail(QStringLiteral("it holds no sound or picture"));

    QString error;
    writer = TOutputFileWriter::Open(temp, TOutputFileWriter::TMode::CreateNew, {}, error);
    if (!writer)
        return fail(error);
    out->pb = writer->Context();
    AVDictionary* options = nullptr;
    // Moves the index to the front, so that playback can start before the whole file is loaded.
    if (IsFragmentedWhileRecording(format))
        av_dict_set(&options, "movflags", "+faststart", 0);
    TakeAvLogError();
    err = avformat_write_header(out.get(), &options);
    av_dict_free(&options);
    if (err < 0)
        return fail(AvReason(err).trimmed());

    TAvPacketPtr packet(av_packet_alloc());
    if (!packet)
        return fail(QStringLiteral("out of memory"));
    for (;;) {
        err = av_read_frame(in.get(), packet.get());
        if (err == AVERROR_EOF)
            break;
        // A read error ends the copy, and with ATolerateDamage what came before it is kept. A
        // corrupt packet, below, is just skipped.
        if (err < 0) {
            if (!ATolerateDamage)
                return fail(AvErrorText(err));
            result.Damaged = true;
            break;
        }
        // The partly written packet at the end of a file that was cut short.
        if (packet->flags & AV_PKT_FLAG_CORRUPT) {
            av_packet_unref(packet.get());
            if (!ATolerateDamage)
                return fail(QStringLiteral("damaged data"));
            result.Damaged = true;
            continue;
        }
        const int index = packet->stream_index;
        // The map was sized before reading, and a stream may still turn up later, so the index is
        // checked against it. Packets without any timestamp cannot be placed and are skipped too.
        if (index < 0 || unsigned(index) >= map.size() || map[index] < 0 ||
            (packet->dts == AV_NOPTS_VALUE && packet->pts == AV_NOPTS_VALUE)) {
            av_packet_unref(packet.get());
            continue;
        }
        // The output time base is read from the stream, since writing the header may have changed
        // the one asked for.
        av_packet_rescale_ts(packet.get(), in->streams[index]->time_base,
                             out->streams[map[index]]->time_base);
        packet->stream_index = map[index];
        packet->pos = -1;
        err = av_interleaved_write_frame(out.get(), packet.get());
        if (err < 0) {
            // An error of the writer concerns the new file, not damage in the old one, so
            // tolerance does not cover it.
            if (!ATolerateDamage || writer->WriteError())
                return fail(AvErrorText(err));
            result.Damaged = true;
            break;
        }
        ++result.Packets;
    }
    // Without this, a file with a readable header but no usable packets would be replaced by an
    // empty one.
    if (result.Packets == 0)
        return fail(QStringLiteral("nothing in it could be read"));
    err = av_write_trailer(out.get());
    if (err < 0)
        return fail(AvErrorText(err));
    if (!writer->Finish(error))
        return fail(error);
    if (::rename(temp.toUtf8().constData(), path.constData()) != 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    writer.reset();
    // Finish synced the temporary name; the rename changed the folder again.
    SyncFolderOf(AFileName);
    result.Ok = true;
    return result;
}
