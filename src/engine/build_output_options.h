#pragma once

#include <QByteArray>
#include <QString>

// The fields of the encoder's output options that a recording sets; every other field of
// that record stays at its reset value.
struct TOutputOptionFields {
    QByteArray Options; // ffmpeg command-line pieces joined by single blanks
    bool VideoInputHook = false;
};

// Output options for a file format ("WMV", "MP4", "MOV", "FLV", letter case ignored), a size
// text ("1280x720" or empty) and a rate text ("15/1"). Camera recordings (record mode 3) hook
// the decoded input pictures. `hasLibfaac` picks the AAC encoder for MP4 and MOV.
TOutputOptionFields BuildOutputOptions(const QString& fileFormat, const QString& sizeText,
                                       const QString& rateText, int recordMode, bool hasLibfaac);
// The same, asking the FFmpeg libraries whether they have an encoder named "libfaac".
TOutputOptionFields BuildOutputOptions(const QString& fileFormat, const QString& sizeText,
                                       const QString& rateText, int recordMode);
bool HasLibfaacEncoder();
