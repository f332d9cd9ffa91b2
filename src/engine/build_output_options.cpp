#include "engine/build_output_options.h"

#include <QStringList>
#include <algorithm>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {

// A keyframe every two seconds, so that a file cut short by a crash and seeking both find one
// nearby.
constexpr int KeyframeSeconds = 2;

// libx264 as a screen recorder wants it: a preset that keeps 1080p real-time on two cores;
// constant quality, so the still parts of a screen cost next to nothing; no look-ahead and no
// B-frames (zerolatency), so every frame comes back encoded at once and the encoder holds
// nothing back at a pause or a crash; 4:2:0 and the High profile, which every player takes.
QStringList H264VideoPieces(int frameRate) {
    return {"-c:v libx264", "-preset veryfast", "-tune zerolatency", "-crf 23",
            "-profile:v high", "-pix_fmt yuv420p",
            "-g " + QString::number(std::max(1, frameRate) * KeyframeSeconds)};
}

} // namespace

QString FrameRateText(int frameRate) {
    return QString::number(frameRate) + QStringLiteral("/1");
}

TOutputOptionFields BuildOutputOptions(const QString& fileFormat, const QString& sizeText,
                                       int frameRate, TRecordMode mode, bool hasLibfaac,
                                       TVideoCodec codec) {
    TOutputOptionFields result;
    result.VideoInputHook = mode == TRecordMode::Camera;
    const QString rateText = FrameRateText(frameRate);
    const QString format = fileFormat.toUpper();
    const QString sizePiece = sizeText.isEmpty() ? QString() : "-s " + sizeText;
    QStringList pieces;
    if (format == "WMV") {
        pieces = {"-c:a wmav2",   "-ac 2",   "-ar 44100",   "-b:a 128k",
                  "-c:v msmpeg4", sizePiece, "-b:v 10000k", "-r " + rateText};
    } else if (format == "MP4" || format == "MOV") {
        const QString audio = hasLibfaac ? "-c:a libfaac" : "-c:a aac -strict experimental";
        if (codec == TVideoCodec::H264)
            pieces = QStringList{audio, "-ac 2", "-ar 44100", "-b:a 128k"} +
                     H264VideoPieces(frameRate) + QStringList{sizePiece, "-r " + rateText};
        else
            pieces = {audio,        "-ac 2",   "-ar 44100",   "-b:a 128k",
                      "-c:v mpeg4", sizePiece, "-b:v 10000k", "-r " + rateText};
    } else if (format == "FLV") {
        if (codec == TVideoCodec::H264)
            pieces = QStringList{"-f flv", "-ac 2", "-ar 22050", "-b:a 128k"} +
                     H264VideoPieces(frameRate) + QStringList{sizePiece, "-r " + rateText};
        else
            pieces = {"-f flv",  "-ac 2",       "-ar 22050",     "-b:a 128k",
                      sizePiece, "-b:v 10000k", "-r " + rateText};
    }
    pieces.removeAll(QString());
    result.Options = pieces.join(' ').toUtf8();
    return result;
}

bool HasLibfaacEncoder() {
    return avcodec_find_encoder_by_name("libfaac") != nullptr;
}

TOutputOptionFields BuildOutputOptions(const QString& fileFormat, const QString& sizeText,
                                       int frameRate, TRecordMode mode, TVideoCodec codec) {
    return BuildOutputOptions(fileFormat, sizeText, frameRate, mode, HasLibfaacEncoder(), codec);
}

bool HasH264Encoder() {
    return avcodec_find_encoder_by_name(H264EncoderName.toLatin1().constData()) != nullptr;
}

QString ExtraVideoEncoder(const QString& fileFormat, TVideoCodec codec) {
    return EffectiveVideoCodec(fileFormat, codec) == TVideoCodec::H264 ? H264EncoderName
                                                                       : QString();
}
