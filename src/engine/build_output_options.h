#pragma once

#include "engine/record_mode.h"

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
// the decoded input pictures. `hasLibfaac` picks the AAC encoder for MP4 and MOV.
TOutputOptionFields BuildOutputOptions(const QString& fileFormat, const QString& sizeText,
                                       int frameRate, TRecordMode mode, bool hasLibfaac);
// The same, asking the FFmpeg libraries whether they have an encoder named "libfaac".
TOutputOptionFields BuildOutputOptions(const QString& fileFormat, const QString& sizeText,
                                       int frameRate, TRecordMode mode);
bool HasLibfaacEncoder();

// The rate as the encoder's options write it: 15 -> "15/1". Any thread.
QString FrameRateText(int frameRate);
