/*
 * Pins down the arithmetic of the progress text and of the recording limits at their edges. Times
 * are in microseconds and sizes in bytes, with 1,048,576 bytes to the megabyte; options give
 * minutes and megabytes, and a stored limit of 0 means none.
 */
#include "engine/recording_progress.h"

#include <gtest/gtest.h>
#include <limits>

TEST(RecordProgressText, FormatsTimeAndSize) {
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    const struct {
        int64_t us, bytes;
        QLocale locale;
        const char* text;
    } cases[] = {
        {0, 0, english, "00:00:00   0.0MB"},
        {65'000'000, int64_t(12.3 * 1048576), english, "00:01:05   12.3MB"},
        {65'999'999, 0, english, "00:01:05   0.0MB"}, // whole seconds, never rounded up
        {100LL * 3600 * 1000000, 0, english, "100:00:00   0.0MB"},
        {0, 1536LL * 1048576, english, "00:00:00   1,536.0MB"},
        {0, 1536LL * 1048576, german, "00:00:00   1.536,0MB"},
        {0, 1048576 / 20 - 1, english, "00:00:00   0.0MB"},
    };
    // The last row is 52,427 bytes, just under 0.05 MB, so it still shows 0.0MB.
    for (const auto& c : cases)
        EXPECT_EQ(FormatRecordProgress(c.us, c.bytes, c.locale), c.text) << c.text;
}

TEST(RecordLimits, FromOptionsIn64BitsWithNegativeMeaningNone) {
    const struct {
        int32_t minutes, megabytes;
        int64_t time, size;
    } cases[] = {
        {0, 0, 0, 0},
        {1, 1, 60'000'000, 1'048'576},
        {-5, -1, 0, 0},
        {std::numeric_limits<int32_t>::max(), 4096,
         int64_t(std::numeric_limits<int32_t>::max()) * 60'000'000, 4096LL * 1048576},
    };
    // The largest minute count gives about 1.29e17 microseconds and 4096 MB is 2^32 bytes; both
    // overflow 32 bits, so the conversion must widen before it multiplies.
    for (const auto& c : cases) {
        const TRecordLimits l = TRecordLimits::FromOptions(c.minutes, c.megabytes);
        EXPECT_EQ(l.MaxRecordTime, c.time) << c.minutes;
        EXPECT_EQ(l.MaxRecordSize, c.size) << c.megabytes;
    }
}

TEST(RecordLimits, ReachedAtOrAboveEitherLimit) {
    const TRecordLimits size = TRecordLimits::FromOptions(0, 1);
    // With no time limit set, 1000 seconds count for nothing; one byte below the size limit is not
    // reached, equality is.
    EXPECT_FALSE(size.Reached(1'000'000'000, 1'048'575));
    EXPECT_TRUE(size.Reached(0, 1'048'576));
    const TRecordLimits time = TRecordLimits::FromOptions(1, 0);
    EXPECT_FALSE(time.Reached(59'999'999, 1LL << 40));
    EXPECT_TRUE(time.Reached(60'000'000, 0));
    EXPECT_FALSE(TRecordLimits().Reached(1LL << 50, 1LL << 50));
}
