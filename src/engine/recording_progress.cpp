/*
 * Turns a recording's duration and size into display text, and checks both against limits
 * converted once from minutes and megabytes.
 */
#include "engine/recording_progress.h"

#include <algorithm>

QString FormatRecordTime(int64_t durationUs) {
    // Whole seconds, fraction dropped: 65,999,999 gives 65 and so "00:01:05".
    const int64_t s = durationUs / 1000000;
    return QString::asprintf("%.2lld:%.2lld:%.2lld", static_cast<long long>(s / 3600),
                             static_cast<long long>((s % 3600) / 60),
                             static_cast<long long>(s % 60));
}

QString FormatRecordSize(int64_t sizeBytes, const QLocale& locale) {
    QLocale grouped = locale;
    grouped.setNumberOptions(grouped.numberOptions() & ~QLocale::OmitGroupSeparator);
    return "   " + grouped.toString(double(sizeBytes) / 1048576.0, 'f', 1) + "MB";
}

QString FormatRecordProgress(int64_t durationUs, int64_t sizeBytes, const QLocale& locale) {
    return FormatRecordTime(durationUs) + FormatRecordSize(sizeBytes, locale);
}

TRecordLimits TRecordLimits::FromOptions(int32_t limitMinutes, int32_t limitMegabytes) {
    TRecordLimits l;
    // Widened before multiplying: 4096 MB is 4,294,967,296 bytes, too much for 32 bits.
    l.MaxRecordSize = std::max<int64_t>(0, int64_t(limitMegabytes) * 1024 * 1024);
    l.MaxRecordTime = std::max<int64_t>(0, int64_t(limitMinutes) * 60 * 1000000);
    return l;
}

bool TRecordLimits::Reached(int64_t durationUs, int64_t sizeBytes) const {
    // A limit of 0 fails the first test, so it is never reached.
    return (MaxRecordSize > 0 && sizeBytes >= MaxRecordSize) ||
           (MaxRecordTime > 0 && durationUs >= MaxRecordTime);
}
