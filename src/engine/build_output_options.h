#pragma once

#include "engine/record_mode.h"
#include "options/video_codec.h"

#include <QByteArray>
#include <QString>

// The fields of the encoder's output options that a recording sets; every other field of
// that record stays at its reset value.
struct TOutputOptionFields {
    QByteArray Options; // ffmpeg command-line pieces joined by single blanks
    bool VideoInputHook = false;
};

// Output options for a file format ("WMV", "MP4", "MOV", "FLV", letter case ignored), a size
// text ("1280x720" or empty) and a frame rate (frames per second). Camera recordings hook
// the decoded input pictures. `hasLibfaac` picks the AAC encoder for MP4 and MOV. H.264
// replaces only the video pieces, and only where the format takes it (not WMV).
TOutputOptionFields BuildOutputOptions(const QString& fileFormat, const QString& sizeText,
                                       int frameRate, TRecordMode mode, bool hasLibfaac,
                                       TVideoCodec codec = TVideoCodec::Classic);
// The same, asking the FFmpeg libraries whether they have an encoder named "libfaac".
TOutputOptionFields BuildOutputOptions(const QString& fileFormat, const QString& sizeText,
                                       int frameRate, TRecordMode mode,
                                       TVideoCodec codec = TVideoCodec::Classic);
bool HasLibfaacEncoder();

// The encoder that H.264 recordings need.
inline const QString H264EncoderName = QStringLiteral("libx264");
// Whether the FFmpeg libraries have it. Any thread.
bool HasH264Encoder();
// The video encoder a recording names beyond its format's own: "libx264" for H.264, else
// empty.
QString ExtraVideoEncoder(const QString& fileFormat, TVideoCodec codec);

// The rate as the encoder's options write it: 15 -> "15/1". Any thread.
QString FrameRateText(int frameRate);
