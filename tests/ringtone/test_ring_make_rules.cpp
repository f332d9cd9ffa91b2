/*
 * Checks the rules for cutting a segment out of an audio file: time texts, encoder options, limits
 * on start and end, progress and size texts, and file names. Each test calls plain functions with
 * fixed numbers, often from a table whose rows carry input and expected result. The tests share no
 * state, but one changes the process-wide locale for a moment and one needs real files in a
 * temporary directory.
 */
#include "ringtone/ring_make_rules.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Times are whole microseconds, so one millisecond is 1000 units and Ms(65500) is 65.5 s.
constexpr int64_t Second = 1000000;
constexpr int64_t Minute = 60 * Second;

int64_t Ms(int64_t AMilliseconds) {
    return AMilliseconds * 1000;
}

} // namespace

TEST(RingTimes, FieldsTextAndSplitting) {
    // 3 minutes and 25 seconds are 205 s, and 120 ms add 120000 µs, which gives 205120000.
    EXPECT_EQ(RingTimeFromFields(3, 25, 120), 205120000);
    EXPECT_EQ(RingTimeText(205120000), "03:25.120");
    EXPECT_EQ(RingTimeText(0), "00:00.000");
    // Minutes are not limited to two digits, and 64 bits hold them (32 bits overflow at
    // 35:47.483).
    EXPECT_EQ(RingTimeFromFields(99, 59, 999), 5999999000);
    EXPECT_EQ(RingTimeText(RingTimeFromFields(120, 0, 5)), "120:00.005");
    const TRingTimeFields f = SplitRingTime(40 * Minute + Ms(1234));
    EXPECT_EQ(f.Minutes, 40);
    EXPECT_EQ(f.Seconds, 1);
    EXPECT_EQ(f.Milliseconds, 234);
}

TEST(RingOptions, OptionTextTable) {
    // Tail holds the start and the length, not the end: 65.5 s to 95.5 s gives -t 30. Seconds
    // carry no trailing zeros, so 90.120 s is written 90.12.
    struct TCase {
        int64_t Start, End;
        const char* Tail;
    } cases[] = {
        {Ms(65500), Ms(95500), "-ss 65.5 -t 30"},
        {40 * Minute, 41 * Minute, "-ss 2400 -t 60"},
        {0, Ms(10), "-ss 0 -t 0.01"},
        {Ms(1001), Ms(2500), "-ss 1.001 -t 1.499"},
        {Ms(90120), Ms(90120), "-ss 90.12 -t 0"},
        {99 * Minute + Ms(59999), 99 * Minute + Ms(59999), "-ss 5999.999 -t 0"},
    };
    for (const TCase& c : cases) {
        const QString text = RingtoneOutputOptions(c.Start, c.End);
        EXPECT_TRUE(text.startsWith(" -ac 2 -ar 44100 -c:a libmp3lame -b:a 320k -ss "))
            << text.toStdString();
        EXPECT_TRUE(text.endsWith(QString::fromLatin1(" ") + c.Tail)) << text.toStdString();
    }
    EXPECT_EQ(RingtoneOutputOptions(Ms(65500), Ms(95500)),
              " -ac 2 -ar 44100 -c:a libmp3lame -b:a 320k -ss 65.5 -t 30");
}

// A locale with a decimal comma changes nothing.
TEST(RingOptions, SecondsUseAPointUnderAGermanLocale) {
    // The default locale belongs to the whole process, so it is put back right after the call and
    // later tests do not inherit it. The expected length is 1234.567 - 65.5 = 1169.067 s.
    const QLocale old;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString text = RingtoneOutputOptions(Ms(65500), Ms(1234567));
    QLocale::setDefault(old);
    EXPECT_TRUE(text.endsWith(" -ss 65.5 -t 1169.067")) << text.toStdString();
    EXPECT_EQ(SecondsText(Ms(1234567)), "1234.567");
}

TEST(RingRules, ChangeRuleTable) {
    const int64_t duration = 5 * Minute;
    // In already holds the edited value, and StartRule picks the rule applied to it. In "end below
    // start and beyond" the duration decides: an end 1 µs past 5:00 becomes 5:00, although the
    // start is at 6:00.
    struct TCase {
        const char* Name;
        bool StartRule;
        TRingSegment In, Out;
    } cases[] = {
        // Start 1:00, end 2:00; end minutes set to 0 -> end 0:00 -> the start.
        {"end minutes to 0", false, {1 * Minute, 0}, {1 * Minute, 1 * Minute}},
        // Start minutes set to 3 -> start 3:00 beyond the end 2:00 -> the end.
        {"start minutes to 3", true, {3 * Minute, 2 * Minute}, {2 * Minute, 2 * Minute}},
        {"end beyond the duration", false, {1 * Minute, 7 * Minute}, {1 * Minute, duration}},
        {"end below start and beyond", false, {6 * Minute, 5 * Minute + 1}, {6 * Minute, duration}},
        {"start within", true, {Ms(500), 2 * Minute}, {Ms(500), 2 * Minute}},
        {"end within", false, {0, Ms(4500)}, {0, Ms(4500)}},
    };
    for (const TCase& c : cases) {
        const TRingSegment got = c.StartRule ? ApplyStartRule(c.In) : ApplyEndRule(c.In, duration);
        EXPECT_EQ(got.Start, c.Out.Start) << c.Name;
        EXPECT_EQ(got.End, c.Out.End) << c.Name;
    }
    // The ring length of the start case reads 00:00.000.
    const TRingSegment s = ApplyStartRule({3 * Minute, 2 * Minute});
    EXPECT_EQ(RingTimeText(s.End - s.Start), "00:00.000");
}

TEST(RingRules, CaptureTable) {
    const int64_t duration = 5 * Minute;
    // A captured position wins over the other end, where an edited value gives way: capturing the
    // start at 2:30.5 with the end at 1:00 moves both to 2:30.5. The position is still limited to
    // the duration, so 6:00 becomes 5:00.
    struct TCase {
        const char* Name;
        bool Start;
        int64_t Position;
        TRingSegment In, Out;
    } cases[] = {
        {"start after the end",
         true,
         2 * Minute + Ms(30500),
         {0, 1 * Minute},
         {2 * Minute + Ms(30500), 2 * Minute + Ms(30500)}},
        {"end before the start",
         false,
         Ms(30000),
         {1 * Minute, 2 * Minute},
         {Ms(30000), Ms(30000)}},
        {"start inside", true, Ms(12000), {0, 1 * Minute}, {Ms(12000), 1 * Minute}},
        {"end inside", false, Ms(45000), {Ms(10000), 1 * Minute}, {Ms(10000), Ms(45000)}},
        {"end beyond the duration",
         false,
         6 * Minute,
         {Ms(10000), 1 * Minute},
         {Ms(10000), duration}},
    };
    for (const TCase& c : cases) {
        const TRingSegment got = c.Start ? CaptureStart(c.In, c.Position, duration)
                                         : CaptureEnd(c.In, c.Position, duration);
        EXPECT_EQ(got.Start, c.Out.Start) << c.Name;
        EXPECT_EQ(got.End, c.Out.End) << c.Name;
    }
}

// A file of no length and a segment of no length divide nothing.
TEST(RingRules, ZeroDurationsGiveAnEmptyBarAndZeroPercent) {
    EXPECT_EQ(BarPosition(5 * Second, 0, 478), 0);
    EXPECT_EQ(BarPosition(0, 0, 478), 0);
    EXPECT_EQ(BarTime(100, 0, 5 * Second), 0);
    EXPECT_EQ(BarPosition(30 * Minute, 60 * Minute, 478), 239);
    EXPECT_EQ(BarTime(239, 478, 60 * Minute), 30 * Minute);
    EXPECT_EQ(RingProgressText(123456, 0), "0%");
    EXPECT_EQ(RingProgressText(0, 0), "0%");
}

TEST(RingTexts, ProgressNeverPassesAHundred) {
    EXPECT_EQ(RingProgressText(15 * Second, 30 * Second), "50%");
    // The percentage is cut, not rounded: 29999999 of 30000000 is still 99%.
    EXPECT_EQ(RingProgressText(29999999, 30 * Second), "99%");
    EXPECT_EQ(RingProgressText(30 * Second, 30 * Second), "100%");
    EXPECT_EQ(RingProgressText(31 * Second, 30 * Second), "100%");
}

TEST(RingTexts, FileSizeInKilobytes) {
    const QLocale c(QLocale::English, QLocale::UnitedStates);
    EXPECT_EQ(RingFileSizeText(0, c), "0.0 KB");
    // A kilobyte is 1024 bytes here: 1229 / 1024 is 1.2002, and 1200000 / 1024 is 1171.875, shown
    // as 1,171.9. The locale passed in sets both separators.
    EXPECT_EQ(RingFileSizeText(1229, c), "1.2 KB");
    EXPECT_EQ(RingFileSizeText(1200000, c), "1,171.9 KB");
    EXPECT_EQ(RingFileSizeText(1200000, QLocale(QLocale::German, QLocale::Germany)), "1.171,9 KB");
}

TEST(RingFiles, ProposedNameDropsOnlyTheLastExtension) {
    EXPECT_EQ(ProposedRingtoneFile("/music/a.b.wav"), QStringLiteral(u"/music/a.b_铃声.mp3"));
    EXPECT_EQ(ProposedRingtoneFile("/music/song.mp3"), QStringLiteral(u"/music/song_铃声.mp3"));
    EXPECT_EQ(ProposedRingtoneFile("/music/noext"), QStringLiteral(u"/music/noext_铃声.mp3"));
}

TEST(RingFiles, SameFileAfterResolvingLinks) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString audio = dir.filePath("song.wav");
    QFile f(audio);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("RIFF");
    f.close();
    const QString other = dir.filePath("other.wav");
    ASSERT_TRUE(QFile::copy(audio, other));
    ASSERT_TRUE(QFile::link(audio, dir.filePath("link.wav")));
    // QFile::link makes a symbolic link, so the hard link needs the POSIX call. Its two names
    // share one inode, which comparing resolved paths alone would not reveal.
    ASSERT_EQ(::link(QFile::encodeName(audio).constData(),
                     QFile::encodeName(dir.filePath("hard.wav")).constData()),
              0);
    // A path through a missing folder does not resolve, so sub has to exist for sub/../song.wav to
    // name the file.
    QDir(dir.path()).mkdir("sub");

    EXPECT_TRUE(IsSameFile(audio, audio));
    EXPECT_TRUE(IsSameFile(dir.filePath("sub/../song.wav"), audio));
    EXPECT_TRUE(IsSameFile(dir.filePath("link.wav"), audio));
    EXPECT_TRUE(IsSameFile(dir.filePath("hard.wav"), audio));
    // The copy has the same bytes but is another file, and new.mp3 does not exist; both count as
    // different.
    EXPECT_FALSE(IsSameFile(other, audio));
    EXPECT_FALSE(IsSameFile(dir.filePath("new.mp3"), audio));
}

// MPA files are listed like the other audio extensions, in either case.
TEST(RingFiles, OpenDialogFilterListsTheAudioExtensions) {
    const QString filter = AudioFileFilter();
    EXPECT_TRUE(filter.startsWith(QStringLiteral(u"音频文件 ("))) << filter.toStdString();
    // A pattern must be followed by a space or the closing bracket, so that a longer pattern with
    // the same beginning does not count as a match.
    for (const char* pattern : {"*.MPA", "*.mpa", "*.MP3", "*.mp3", "*.WAV", "*.flac", "*.WMA"})
        EXPECT_TRUE(filter.contains(QString::fromLatin1(pattern) + " ") ||
                    filter.contains(QString::fromLatin1(pattern) + ")"))
            << pattern;
}
