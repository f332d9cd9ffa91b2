#pragma once

#include <QLocale>
#include <QString>
#include <cstdint>

// What the toolbar and marowen-record show and check on every progress report.
// Plain functions: any thread.

// "hh:mm:ss" of whole seconds; hours are not bounded ("100:00:00").
QString FormatRecordTime(int64_t durationUs);
// "   1,536.0MB": three blanks, thousands grouping and one decimal in the given locale.
QString FormatRecordSize(int64_t sizeBytes, const QLocale& locale = QLocale());
// The time text followed directly by the size text: "00:01:05   12.3MB".
QString FormatRecordProgress(int64_t durationUs, int64_t sizeBytes,
                             const QLocale& locale = QLocale());

// The limits of a recording in 64-bit units; 0 means none (also for negative settings).
struct TRecordLimits {
    int64_t MaxRecordTime = 0; // microseconds
    int64_t MaxRecordSize = 0; // bytes

    static TRecordLimits FromOptions(int32_t limitMinutes, int32_t limitMegabytes);
    // True when a set limit is reached by this progress: size first, then time.
    bool Reached(int64_t durationUs, int64_t sizeBytes) const;
};
