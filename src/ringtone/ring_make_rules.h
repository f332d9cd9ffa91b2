#pragma once

#include <QLocale>
#include <QString>
#include <cstdint>

// The ringtone maker's arithmetic, apart from its window: times in microseconds (64-bit),
// the start and end rules, the captures, the bar mapping, the cut's option text and the
// texts the window shows.

// A time as the three spin edits hold it.
struct TRingTimeFields {
    int64_t Minutes = 0;
    int Seconds = 0;
    int Milliseconds = 0;
};

int64_t RingTimeFromFields(int64_t AMinutes, int64_t ASeconds, int64_t AMilliseconds);
TRingTimeFields SplitRingTime(int64_t ATime);
// "mm:ss.zzz", minutes at least two digits: 205120000 -> "03:25.120".
QString RingTimeText(int64_t ATime);

// A segment; what the rules return.
struct TRingSegment {
    int64_t Start = 0;
    int64_t End = 0;
    bool operator==(const TRingSegment&) const = default;
};

// A start beyond the end becomes the end.
TRingSegment ApplyStartRule(TRingSegment ASegment);
// An end before the start becomes the start; then an end beyond the duration the duration.
TRingSegment ApplyEndRule(TRingSegment ASegment, int64_t ADuration);
// The start taken from the play position; the end follows when it lies before it.
TRingSegment CaptureStart(TRingSegment ASegment, int64_t APosition, int64_t ADuration);
// The end taken from the play position (kept within the duration); the start follows when it
// lies after it.
TRingSegment CaptureEnd(TRingSegment ASegment, int64_t APosition, int64_t ADuration);

// A time on a bar of AMaximum steps for a file of ADuration: 0 when the duration is 0.
int BarPosition(int64_t ATime, int64_t ADuration, int AMaximum);
// A bar position as a time: 0 when the bar has no length.
int64_t BarTime(int APosition, int AMaximum, int64_t ADuration);

// Seconds with up to three decimals, without trailing zeros, with a point: 65500000 -> "65.5".
QString SecondsText(int64_t ATime);
// The cut's output options; the text begins with a blank:
// " -ac 2 -ar 44100 -c:a libmp3lame -b:a 320k -ss 65.5 -t 30".
QString RingtoneOutputOptions(int64_t AStart, int64_t AEnd);

// The proposed ringtone file: beside the audio file, its name without the last extension
// followed by "_铃声.mp3".
QString ProposedRingtoneFile(const QString& AAudioFile);
// The open dialog's filter: the audio extensions in upper and lower case (file names are
// case-sensitive here).
QString AudioFileFilter();
// True when both names lead to the same file (links resolved; hard links too).
bool IsSameFile(const QString& AFirst, const QString& ASecond);

// "N%": the share of the segment written, 0 to 100; "0%" for a segment of no length.
QString RingProgressText(int64_t ACurrentDuration, int64_t ARingDuration);
// Bytes as kilobytes, "#,0.0 KB" in the locale's separators.
QString RingFileSizeText(int64_t ABytes, const QLocale& ALocale = QLocale());
