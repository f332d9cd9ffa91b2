#include "engine/build_output_options.h"

#include <QStringList>

extern "C" {
#include <libavcodec/avcodec.h>
}

QString FrameRateText(int frameRate) {
    return QString::number(frameRate) + QStringLiteral("/1");
}

TOutputOptionFields BuildOutputOptions(const QString& fileFormat, const QString& sizeText,
                                       int frameRate, TRecordMode mode, bool hasLibfaac) {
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
        pieces = {audio,        "-ac 2",   "-ar 44100",   "-b:a 128k",
                  "-c:v mpeg4", sizePiece, "-b:v 10000k", "-r " + rateText};
    } else if (format == "FLV") {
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
                                       int frameRate, TRecordMode mode) {
    return BuildOutputOptions(fileFormat, sizeText, frameRate, mode, HasLibfaacEncoder());
}
