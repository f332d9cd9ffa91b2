/*
 * Works out the ringtone segment, the bar mapping and the texts as free functions that keep no
 * state. Times are whole microseconds passed by value, so a caller has to store what a rule
 * returns. Both captures write the new edge, drag the other one along when needed and then run the
 * start and end rules; the option text takes its times through SecondsText.
 */
#include "ringtone/ring_make_rules.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <sys/stat.h>

// 3 min 25 s 120 ms gives (180 + 25) * 1000000 + 120 * 1000 = 205120000; SplitRingTime undoes it,
// dropping anything below a millisecond.
int64_t RingTimeFromFields(int64_t AMinutes, int64_t ASeconds, int64_t AMilliseconds) {
    return (AMinutes * 60 + ASeconds) * 1000000 + AMilliseconds * 1000;
}

TRingTimeFields SplitRingTime(int64_t ATime) {
    TRingTimeFields f;
    f.Minutes = ATime / 1000000 / 60;
    f.Seconds = int(ATime / 1000000 % 60);
    f.Milliseconds = int(ATime % 1000000 / 1000);
    return f;
}

QString RingTimeText(int64_t ATime) {
    const TRingTimeFields f = SplitRingTime(ATime);
    return QStringLiteral("%1:%2.%3")
        .arg(f.Minutes, 2, 10, QLatin1Char('0'))
        .arg(f.Seconds, 2, 10, QLatin1Char('0'))
        .arg(f.Milliseconds, 3, 10, QLatin1Char('0'));
}

TRingSegment ApplyStartRule(TRingSegment ASegment) {
    if (ASegment.Start > ASegment.End)
        ASegment.Start = ASegment.End;
    return ASegment;
}

TRingSegment ApplyEndRule(TRingSegment ASegment, int64_t ADuration) {
    if (ASegment.End < ASegment.Start)
        ASegment.End = ASegment.Start;
    if (ASegment.End > ADuration)
        ASegment.End = ADuration;
    return ASegment;
}

TRingSegment CaptureStart(TRingSegment ASegment, int64_t APosition, int64_t ADuration) {
    ASegment.Start = APosition;
    // The end moves first: with a segment of 10 to 20 s and a position of 30 s, ApplyStartRule
    // would otherwise pull the start back to 20 s.
    if (ASegment.End < APosition)
        ASegment.End = APosition;
    // The rules run once on the captured values.
    return ApplyEndRule(ApplyStartRule(ASegment), ADuration);
}

TRingSegment CaptureEnd(TRingSegment ASegment, int64_t APosition, int64_t ADuration) {
    ASegment.End = APosition;
    if (ASegment.Start > APosition)
        ASegment.Start = APosition;
    return ApplyEndRule(ApplyStartRule(ASegment), ADuration);
}

int BarPosition(int64_t ATime, int64_t ADuration, int AMaximum) {
    if (ADuration <= 0)
        return 0;
    // Multiplied before dividing, in 64 bits, so that the fraction survives: 30 s of 120 s on 1000
    // steps gives 250.
    return int(int64_t(AMaximum) * ATime / ADuration);
}

int64_t BarTime(int APosition, int AMaximum, int64_t ADuration) {
    if (AMaximum <= 0)
        return 0;
    return ADuration * APosition / AMaximum;
}

QString SecondsText(int64_t ATime) {
    const int64_t ms = ATime / 1000;
    QString text = QString::number(ms / 1000);
    const int64_t frac = ms % 1000;
    if (frac != 0) {
        // The padding keeps the place value: 65050 ms leaves 50, written "050" and trimmed to
        // "05", so the text is 65.05 and not 65.5.
        QString decimals = QStringLiteral("%1").arg(frac, 3, 10, QLatin1Char('0'));
        while (decimals.endsWith(QLatin1Char('0')))
            decimals.chop(1);
        text += QLatin1Char('.') + decimals;
    }
    return text;
}

QString RingtoneOutputOptions(int64_t AStart, int64_t AEnd) {
    QString options;
    for (const QString& piece :
         {QStringLiteral("-ac 2"), QStringLiteral("-ar 44100"), QStringLiteral("-c:a libmp3lame"),
          QStringLiteral("-b:a 320k"), QStringLiteral("-ss ") + SecondsText(AStart),
          QStringLiteral("-t ") + SecondsText(AEnd - AStart)})
        options += QLatin1Char(' ') + piece;
    return options;
}

QString ProposedRingtoneFile(const QString& AAudioFile) {
    const QFileInfo info(AAudioFile);
    return QDir(info.absolutePath())
        .filePath(info.completeBaseName() + QStringLiteral(u"_铃声.mp3"));
}

QString AudioFileFilter() {
    QStringList patterns;
    for (const char* ext : {"AAC", "AC3", "APE", "DTS", "FLAC", "M4A", "MKA", "MP2", "MP3", "MPA",
                            "MPC", "OFR", "OGG", "RA", "TTA", "WAV", "WMA"}) {
        const QString e = QString::fromLatin1(ext);
        patterns << QStringLiteral("*.") + e << QStringLiteral("*.") + e.toLower();
    }
    return QStringLiteral(u"音频文件 (%1)").arg(patterns.join(QLatin1Char(' ')));
}

bool IsSameFile(const QString& AFirst, const QString& ASecond) {
    // canonicalFilePath is empty for a missing file and resolves links; two hard links keep
    // different paths, so the device and inode numbers decide below.
    const QString a = QFileInfo(AFirst).canonicalFilePath();
    const QString b = QFileInfo(ASecond).canonicalFilePath();
    if (a.isEmpty() || b.isEmpty())
        return false; // a file that does not exist is no other file
    if (a == b)
        return true;
    struct stat sa {};
    struct stat sb {};
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

QString RingProgressText(int64_t ACurrentDuration, int64_t ARingDuration) {
    int64_t percent = 0;
    // A reported time past the segment's end still shows 100%, and a negative one 0%.
    if (ARingDuration > 0)
        percent = std::clamp<int64_t>(ACurrentDuration * 100 / ARingDuration, 0, 100);
    return QString::number(percent) + QLatin1Char('%');
}

QString RingFileSizeText(int64_t ABytes, const QLocale& ALocale) {
    return ALocale.toString(double(ABytes) / 1024.0, 'f', 1) + QStringLiteral(" KB");
}
