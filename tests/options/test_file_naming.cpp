/*
 * Pins down the names MakeOutputFileName builds from a folder, a date, a time to the hundredth of
 * a second and an extension. The clock comes in as a callable, so the tests choose the time and
 * can count its readings.
 */
#include "options/file_naming.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QDateTime At(int h, int m, int s, int ms, QDate date = QDate(2016, 3, 15)) {
    return QDateTime(date, QTime(h, m, s, ms));
}

} // namespace

TEST(MakeOutputFileName, DateTimeAndHundredths) {
    // Hundredths are cut off, not rounded: 79 ms gives 07, 999 ms gives 99 and 9 ms gives 00.
    const struct {
        QDateTime time;
        const char* folder;
        const char* extension;
        const char* expected;
    } cases[] = {
        {At(14, 30, 25, 79), "/home/u/Videos/Marowen", ".mp4",
         "/home/u/Videos/Marowen/20160315-14302507.mp4"},
        {At(0, 0, 0, 0, QDate(1999, 12, 31)), "/v", ".wmv", "/v/19991231-00000000.wmv"},
        {At(23, 59, 59, 999), "/v", ".flv", "/v/20160315-23595999.flv"},
        {At(9, 5, 7, 9), "/v/", ".mov", "/v/20160315-09050700.mov"}, // no doubled "/"
    };
    for (const auto& c : cases)
        EXPECT_EQ(MakeOutputFileName(c.folder, c.extension, [&] { return c.time; }), c.expected);
}

TEST(MakeOutputFileName, ReadsTheClockAgainWhileTheNameIsTaken) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile taken(dir.filePath("20160315-14302507.mp4"));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();
    // A dangling link would be written through: its name is taken too.
    ASSERT_TRUE(QFile::link(dir.filePath("nowhere"), dir.filePath("20160315-14302508.mp4")));
    // 70 and 75 ms both give 07, the existing file; 80 ms gives 08, the link; 95 ms gives 09,
    // which is free.
    const QList<QDateTime> readings = {At(14, 30, 25, 70), At(14, 30, 25, 75), At(14, 30, 25, 80),
                                       At(14, 30, 25, 95)};
    int calls = 0;
    const QString name = MakeOutputFileName(dir.path(), ".mp4", [&] {
        // Stays at the last reading, so a surplus call shows up in the count and not as an index
        // past the end.
        return readings[std::min<qsizetype>(calls++, readings.size() - 1)];
    });
    EXPECT_EQ(name, dir.filePath("20160315-14302509.mp4")); // a new reading, never a suffix
    EXPECT_EQ(calls, 4);
    EXPECT_FALSE(QFile::exists(name)); // not created here
}
