/*
 * Drives LoadOptions and SaveOptions through a real settings file in a temporary folder and then
 * checks what Options() and Runtime() hold. A load test resets Options(), writes raw bytes with
 * WriteSettings, loads and compares fields; a save test looks at the bytes from ReadSettings or
 * loads them again. Options() and Runtime() are shared and outlive a single test, so the fixture
 * sets them up afresh each time. The tests also fix what wrong values, missing keys, failed writes
 * and damaged files lead to.
 */
#include "options/font_text.h"
#include "options/options.h"
#include "options/options_error.h"
#include "options/options_store.h"
#include "options/runtime_values.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {

// The order in which a new file lists its keys. NewFileHasOneLinePerFieldInOrder compares entry i
// with line i + 1 of the file, so a new option needs its entry here at the place where it is
// written.
const char* const kKeyOrder[] = {"RecordMode",
                                 "CursorCapture",
                                 "RecordWindowHandle",
                                 "AreaLeft",
                                 "AreaTop",
                                 "AreaWidth",
                                 "AreaHeight",
                                 "VideoDevices",
                                 "AudioDevices",
                                 "VideoType",
                                 "VideoRate",
                                 "VideoSize",
                                 "LimitVideoTime",
                                 "LimitVideoSize",
                                 "StoreDir",
                                 "WMark_ImageHorAlign",
                                 "WMark_ImageVerAlign",
                                 "WMark_ImageHorAlignMargin",
                                 "WMark_ImageVerAlignMargin",
                                 "WMark_ImageFileName",
                                 "WMark_TextHorAlign",
                                 "WMark_TextVerAlign",
                                 "WMark_TextHorAlignMargin",
                                 "WMark_TextVerAlignMargin",
                                 "WMark_TextStr",
                                 "WMark_TextFontInfo",
                                 "VideoCodec",
                                 "SecondAudioDevices"};

// Gives each test its own folder, an existing default store folder and a settings path at which no
// file exists yet.
class OptionsStore : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FDir.isValid());
        FDefaultStore = FDir.filePath("default-store");
        ASSERT_TRUE(QDir().mkpath(FDefaultStore));
        // The store folder has to be set after the reset, which would otherwise wipe it. It must
        // really exist, because a test may save it and load it again, and loading accepts only
        // existing folders.
        Options() = TOptions();
        Options().StoreDir = FDefaultStore;
        Runtime().SettingsFileName = FDir.filePath("Marowen60.ini");
        // Without a watermark font, LoadOptions leaves the font text unapplied; tests that want it
        // applied set a font themselves.
        Runtime().WatermarkFont.reset();
    }
    void TearDown() override { Runtime().WatermarkFont.reset(); }

    // ASSERT_ macros return from the function they stand in, so the helper has to be void, and a
    // failure here ends the helper but not the test that called it.
    void WriteSettings(const QByteArray& bytes) {
        QFile f(Runtime().SettingsFileName);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    // A file that cannot be opened reads as empty, so a missing file and an empty one look the
    // same to the caller.
    QByteArray ReadSettings() {
        QFile f(Runtime().SettingsFileName);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The record a first run has: the defaults with the default store folder.
    TOptions FirstRun() const {
        TOptions o;
        o.StoreDir = FDefaultStore;
        return o;
    }

    QTemporaryDir FDir;
    QString FDefaultStore;
};

TEST_F(OptionsStore, FirstRunWithoutFileGivesTheDefaults) {
    LoadOptions();
    const TOptions& o = Options();
    EXPECT_EQ(o.AreaLeft, 100);
    EXPECT_EQ(o.AreaTop, 50);
    EXPECT_EQ(o.AreaWidth, 320);
    EXPECT_EQ(o.AreaHeight, 240);
    EXPECT_EQ(o.RecordWindowHandle, -1);
    EXPECT_EQ(o.VideoType, "WMV");
    EXPECT_EQ(o.VideoRate, 15);
    EXPECT_EQ(o.VideoSize, "Auto");
    EXPECT_EQ(o.LimitVideoTime, 0);
    EXPECT_EQ(o.LimitVideoSize, 0);
    EXPECT_TRUE(o.WMark_ImageFileName.isEmpty());
    EXPECT_TRUE(o.WMark_TextStr.isEmpty());
    for (int v : {o.WMark_ImageHorAlign, o.WMark_ImageVerAlign, o.WMark_ImageHorAlignMargin,
                  o.WMark_ImageVerAlignMargin, o.WMark_TextHorAlign, o.WMark_TextVerAlign,
                  o.WMark_TextHorAlignMargin, o.WMark_TextVerAlignMargin})
        EXPECT_EQ(v, 0);
    EXPECT_EQ(o.StoreDir, FDefaultStore);
    // Compares the whole record as well, so that fields not listed above are covered too.
    EXPECT_EQ(o, FirstRun());
    EXPECT_FALSE(QFile::exists(Runtime().SettingsFileName)); // reading creates nothing
}

TEST_F(OptionsStore, StoredIntegersAreParsedAndCorrected) {
    // A pointer to member picks the field that each key belongs to, so one loop can serve them
    // all.
    const struct {
        const char* key;
        const char* stored;
        int32_t TOptions::*field;
        int32_t expected;
    } cases[] = {
        {"VideoRate", "60", &TOptions::VideoRate, 25},
        {"VideoRate", "1", &TOptions::VideoRate, 3},
        {"VideoRate", "-7", &TOptions::VideoRate, 3},
        {"VideoRate", "25", &TOptions::VideoRate, 25},
        {"VideoRate", "junk", &TOptions::VideoRate, 15},
        {"AreaLeft", "-20", &TOptions::AreaLeft, -20},
        {"AreaLeft", "+7", &TOptions::AreaLeft, 7},
        {"AreaLeft", "$1f", &TOptions::AreaLeft, 31},
        {"AreaLeft", "0X10", &TOptions::AreaLeft, 16},
        {"AreaLeft", "-$10", &TOptions::AreaLeft, -16},
        {"AreaLeft", "$FFFFFFFF", &TOptions::AreaLeft, -1},
        {"AreaLeft", "-2147483648", &TOptions::AreaLeft, INT32_MIN},
        {"AreaLeft", "2147483647", &TOptions::AreaLeft, INT32_MAX},
        {"AreaLeft", "  42  ", &TOptions::AreaLeft, 42},      // the file layer trims
        {"AreaLeft", "2147483648", &TOptions::AreaLeft, 100}, // out of range
        {"AreaLeft", "$100000000", &TOptions::AreaLeft, 100},
        {"AreaLeft", "12abc", &TOptions::AreaLeft, 100},
        {"AreaLeft", "1.5", &TOptions::AreaLeft, 100},
        {"AreaLeft", "1 2", &TOptions::AreaLeft, 100},
        {"AreaLeft", "\" 12\"", &TOptions::AreaLeft, 100}, // blanks kept by quotes fail
        {"AreaLeft", "", &TOptions::AreaLeft, 100},
        {"AreaLeft", "-", &TOptions::AreaLeft, 100},
        {"AreaLeft", "$", &TOptions::AreaLeft, 100},
        {"AreaLeft", "\uFF11", &TOptions::AreaLeft, 100}, // full-width digit
        {"RecordWindowHandle", "62914561", &TOptions::RecordWindowHandle, 62914561},
        {"AreaHeight", "0", &TOptions::AreaHeight, 0},
        {"LimitVideoTime", "30", &TOptions::LimitVideoTime, 30},
        {"LimitVideoSize", "700", &TOptions::LimitVideoSize, 700},
        {"WMark_TextVerAlignMargin", "-3", &TOptions::WMark_TextVerAlignMargin, -3},
    };
    for (const auto& c : cases) {
        // Some keys keep the value in memory when the file has none, so what the previous case
        // loaded must not be left over.
        Options() = FirstRun();
        // The valid AreaTop, different from its default of 50, shows that a bad value costs only
        // its own key. The rules for the other key: a number out of range for VideoRate is moved
        // to the nearest limit, 3 or 25, while text that is no number gives the default. Hex may
        // reach 32 bits and wraps, so $FFFFFFFF is -1, but decimal 2147483648 is refused.
        WriteSettings(QString("[General]\nAreaTop=51\n%1=%2\n").arg(c.key, c.stored).toUtf8());
        LoadOptions();
        EXPECT_EQ(Options().*c.field, c.expected) << c.key << "=" << c.stored;
        EXPECT_EQ(Options().AreaTop, 51) << c.key << "=" << c.stored;
    }
}

TEST_F(OptionsStore, StoredTextsAreValidated) {
    // Type and size must match a known value exactly: "1280*720" without its "(720P)" is refused.
    // Device names and the watermark text are taken as they are stored.
    const struct {
        const char* key;
        const char* stored;
        QString TOptions::*field;
        const char* expected;
    } cases[] = {
        {"VideoType", "mp4", &TOptions::VideoType, "WMV"}, // case-sensitive
        {"VideoType", "MP4", &TOptions::VideoType, "MP4"},
        {"VideoType", "FLV", &TOptions::VideoType, "FLV"},
        {"VideoType", "AVI", &TOptions::VideoType, "WMV"},
        {"VideoType", "", &TOptions::VideoType, "WMV"},
        {"VideoSize", "800*600", &TOptions::VideoSize, "Auto"},
        {"VideoSize", "1280*720 (720P)", &TOptions::VideoSize, "1280*720 (720P)"},
        {"VideoSize", "1280*720", &TOptions::VideoSize, "Auto"},
        {"AudioDevices", "Disble", &TOptions::AudioDevices, "Disble"},
        {"VideoDevices", "USB Camera", &TOptions::VideoDevices, "USB Camera"},
        {"WMark_TextStr", "A && B", &TOptions::WMark_TextStr, "A && B"},
        // Anything but the exact H.264 value is the classic codec.
        {"VideoCodec", "H264", &TOptions::VideoCodec, "H264"},
        {"VideoCodec", "h264", &TOptions::VideoCodec, "Classic"},
        {"VideoCodec", "HEVC", &TOptions::VideoCodec, "Classic"},
        {"VideoCodec", "", &TOptions::VideoCodec, "Classic"},
        {"SecondAudioDevices", "Monitor of Speakers", &TOptions::SecondAudioDevices,
         "Monitor of Speakers"},
    };
    for (const auto& c : cases) {
        Options() = FirstRun();
        WriteSettings(QString("[General]\n%1=%2\n").arg(c.key, c.stored).toUtf8());
        LoadOptions();
        EXPECT_EQ(Options().*c.field, c.expected) << c.key << "=" << c.stored;
    }
}

TEST_F(OptionsStore, MissingKeysKeepInMemoryTypeSizeAndFolder) {
    const QString other = FDir.filePath("other-store");
    ASSERT_TRUE(QDir().mkpath(other));
    // These values differ from the defaults, which makes it visible whether a missing key keeps
    // the value in memory or resets it. Type, size and folder are kept; AreaLeft goes from 5 to
    // 100, and the codec and the second sound input go back to "Classic" and "None".
    Options().VideoType = "MOV";
    Options().VideoSize = "640*480 (VGA)";
    Options().StoreDir = other;
    Options().AreaLeft = 5;
    Options().VideoCodec = "H264";
    Options().SecondAudioDevices = "Monitor of Speakers";
    WriteSettings("[General]\nVideoRate=20\n");
    LoadOptions();
    EXPECT_EQ(Options().VideoCodec, "Classic");      // a file from before the key
    EXPECT_EQ(Options().SecondAudioDevices, "None"); // one sound input, as before the key
    EXPECT_EQ(Options().VideoType, "MOV");
    EXPECT_EQ(Options().VideoSize, "640*480 (VGA)");
    EXPECT_EQ(Options().StoreDir, other);
    EXPECT_EQ(Options().AreaLeft, 100); // the others fall back to the table's default
    EXPECT_EQ(Options().VideoRate, 20);
}

TEST_F(OptionsStore, StoredStoreDirIsTakenOnlyWhenItIsAnExistingFolder) {
    const QString existing = FDir.filePath("recordings");
    ASSERT_TRUE(QDir().mkpath(existing));
    QFile file(FDir.filePath("a-file"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // A refused folder leaves the one in memory, here the default store. The refused entries are a
    // path that is gone, a path to a plain file, a bare folder name that is not absolute, and an
    // empty value.
    const struct {
        QString stored;
        QString expected;
    } cases[] = {
        {existing, existing},
        {FDir.filePath("gone"), FDefaultStore},
        {file.fileName(), FDefaultStore},
        {"recordings", FDefaultStore}, // relative
        {"", FDefaultStore},
    };
    for (const auto& c : cases) {
        Options() = FirstRun();
        WriteSettings(("[General]\nStoreDir=" + c.stored + "\n").toUtf8());
        LoadOptions();
        EXPECT_EQ(Options().StoreDir, c.expected) << c.stored.toStdString();
    }
}

TEST_F(OptionsStore, RecordModeAndCursorCaptureAreWrittenButNeverRead) {
    Options().RecordMode = 3;
    Options().CursorCapture = true;
    SaveOptions();
    const QByteArray text = ReadSettings();
    EXPECT_TRUE(text.contains("\nRecordMode=3\n"));
    EXPECT_TRUE(text.contains("\nCursorCapture=1\n"));
    // Sets both fields back to 0 and false. If loading did read them, they would return as 3 and
    // true from the file just saved.
    Options() = FirstRun();
    LoadOptions();
    EXPECT_EQ(Options().RecordMode, 0);
    EXPECT_FALSE(Options().CursorCapture);
}

TEST_F(OptionsStore, NewFileHasOneLinePerFieldInOrder) {
    TOptions& o = Options();
    o.AreaLeft = -1920;
    o.AudioDevices = "None";
    o.WMark_TextStr = QString::fromUtf8("版权 & 所有");
    SaveOptions();
    QStringList lines = QString::fromUtf8(ReadSettings()).split('\n');
    // Splitting after the final line break leaves one empty entry. Taking it off leaves the
    // section line and 28 keys, 29 lines in all.
    ASSERT_EQ(lines.takeLast(), ""); // ends with a line break
    ASSERT_EQ(lines.size(), 29);
    EXPECT_EQ(lines[0], "[General]");
    for (int i = 0; i < 28; ++i)
        EXPECT_TRUE(lines[i + 1].startsWith(QString(kKeyOrder[i]) + "="))
            << lines[i + 1].toStdString();
    EXPECT_EQ(lines[1], "RecordMode=0");
    EXPECT_EQ(lines[2], "CursorCapture=0");
    EXPECT_EQ(lines[3], "RecordWindowHandle=-1");
    EXPECT_EQ(lines[4], "AreaLeft=-1920");
    // An empty option still gets its line, so the number of lines does not depend on the values.
    EXPECT_EQ(lines[8], "VideoDevices=");
    EXPECT_EQ(lines[9], "AudioDevices=None");
    EXPECT_EQ(lines[15], "StoreDir=" + FDefaultStore);
    EXPECT_EQ(lines[25], QString::fromUtf8("WMark_TextStr=版权 & 所有"));
    EXPECT_EQ(lines[27], "VideoCodec=Classic");
    EXPECT_EQ(lines[28], "SecondAudioDevices=None");
}

// Gives every field that loading reads a valid value, mostly unlike its default. RecordMode and
// CursorCapture stay untouched, because they are not read back and would make the final comparison
// fail.
TEST_F(OptionsStore, SaveThenLoadRestoresEveryReadField) {
    TOptions& o = Options();
    o.RecordWindowHandle = 0x2A00007;
    o.AreaLeft = -10;
    o.AreaTop = 20;
    o.AreaWidth = 1001;
    o.AreaHeight = 701;
    o.VideoDevices = "Integrated Camera";
    o.AudioDevices = "WindowsDefaultDevices";
    o.VideoType = "FLV";
    o.VideoRate = 24;
    o.VideoSize = "1920*1080 (1080P)";
    o.LimitVideoTime = 90;
    o.LimitVideoSize = 4000;
    o.WMark_ImageHorAlign = 2;
    o.WMark_ImageVerAlign = 1;
    o.WMark_ImageHorAlignMargin = 12;
    o.WMark_ImageVerAlignMargin = 13;
    o.WMark_ImageFileName = QString::fromUtf8("/home/u/图片/logo.bmp");
    o.WMark_TextHorAlign = 1;
    o.WMark_TextVerAlign = 2;
    o.WMark_TextHorAlignMargin = 4;
    o.WMark_TextVerAlignMargin = 5;
    // Blanks at the ends and quotes inside are what the ini layer would trim or strip if they were
    // written bare.
    o.WMark_TextStr = "  (c) \"Marowen\"  ";
    o.WMark_TextFontInfo = "00000001FF000008FFFFFFF50000000000000000000000000000000800000006Tahoma"
                           "00000002[]";
    o.VideoCodec = "H264";
    o.SecondAudioDevices = "Monitor of Speakers";
    // Has to be a copy: o refers to the shared options, which are reset before the load.
    const TOptions saved = o;
    SaveOptions();
    Options() = FirstRun();
    LoadOptions();
    EXPECT_EQ(Options(), saved);
}

TEST_F(OptionsStore, ReadsAFileTheWindowsProgramWroteInGb18030) {
    // 视频录像 (video recordings) exists as a folder; 水印😀€ is the watermark text; the face
    // name is 微软雅黑. Bytes as the profile functions wrote them in the ANSI code page.
    const QString chinese = QString::fromUtf8("视频录像");
    ASSERT_TRUE(QDir(FDir.path()).mkdir(chinese));
    // The folder name and texts are GB18030 bytes, while the temporary path comes in the encoding
    // of the file system. The file reads as one encoding as long as that path is plain ASCII.
    const QByteArray file =
        "[General]\r\nRecordMode=1\r\nAreaLeft=7\r\nStoreDir=" + QFile::encodeName(FDir.path()) +
        "/" + QByteArray::fromHex("cad3c6b5c2bccff1") +
        "\r\nWMark_TextStr=" + QByteArray::fromHex("cbaed3a19439fc36a2e3") +
        "\r\nWMark_TextFontInfo=00000086000000FFFFFFFFEC000000000000000000000000"
        "0000000F00000004" +
        QByteArray::fromHex("cea2c8edd1c5bada") + "00000008[fsBold]\r\n";
    WriteSettings(file);
    // Font text is applied only to a font that already exists, so an empty record has to be there
    // before the load.
    Runtime().WatermarkFont = TFontRecord();
    LoadOptions();
    EXPECT_EQ(Options().AreaLeft, 7);
    EXPECT_EQ(Options().StoreDir, FDir.filePath(chinese));
    EXPECT_EQ(Options().WMark_TextStr, QString::fromUtf8("水印😀€"));
    ASSERT_TRUE(Runtime().WatermarkFont.has_value());
    // The stored length 00000004 counts characters, although the name takes eight bytes in
    // GB18030. This works only if the file is decoded before the font text is cut into fields.
    EXPECT_EQ(Runtime().WatermarkFont->Name, QString::fromUtf8("微软雅黑"));
    EXPECT_EQ(Runtime().WatermarkFont->Charset, 0x86); // GB2312_CHARSET
    EXPECT_EQ(Runtime().WatermarkFont->Color, 0xFFu);
    EXPECT_EQ(Runtime().WatermarkFont->Height, -20);
    EXPECT_EQ(Runtime().WatermarkFont->Size, 15);
    EXPECT_EQ(Runtime().WatermarkFont->Style, uint32_t(TFontRecord::fsBold));

    // Saving rewrites it in UTF-8 with the same values.
    SaveOptions();
    const TOptions saved = Options();
    // The old file's CRLF line ends are kept even though its encoding changes.
    EXPECT_TRUE(QString::fromUtf8(ReadSettings()).contains(QString::fromUtf8("=水印😀€\r\n")));
    // Clears the values in memory, so that the folder and the text can only come from the
    // rewritten file.
    Options() = FirstRun();
    LoadOptions();
    EXPECT_EQ(Options().StoreDir, saved.StoreDir);
    EXPECT_EQ(Options().WMark_TextStr, saved.WMark_TextStr);
}

TEST_F(OptionsStore, FontTextIsAppliedOnlyToAnExistingWatermarkFont) {
    TFontRecord font;
    font.Name = "Before";
    Runtime().WatermarkFont = font;
    // An empty font text and an unreadable one differ: the first leaves the font as it was, the
    // second replaces it with the menu font.
    WriteSettings("[General]\nWMark_TextFontInfo=\n");
    LoadOptions();
    EXPECT_EQ(Runtime().WatermarkFont, font); // empty text keeps the font

    WriteSettings("[General]\nWMark_TextFontInfo=garbage\n");
    LoadOptions();
    EXPECT_EQ(Runtime().WatermarkFont, TFontRecord::MenuFont());

    // The file still says "garbage". With no font to apply it to, loading must not create one, but
    // the option keeps the text as it stands.
    Runtime().WatermarkFont.reset();
    LoadOptions();
    EXPECT_FALSE(Runtime().WatermarkFont.has_value());
    EXPECT_EQ(Options().WMark_TextFontInfo, "garbage");
}

TEST_F(OptionsStore, SaveKeepsOtherSectionsAndKeys) {
    // The key is in lower case, has a neighbour the program does not know, and the section is not
    // the last. Saving must therefore find it in any case, leave the neighbour alone and add the
    // missing keys before the blank line that precedes [Last].
    WriteSettings("; written by hand\r\n[Window]\r\nLeft=10\r\n\r\n[General]\r\nvideorate=9\r\n"
                  "Extra=keep me\r\n\r\n[Last]\r\nZ=1\r\n");
    Options().VideoRate = 20;
    SaveOptions();
    const QString text = QString::fromUtf8(ReadSettings());
    EXPECT_TRUE(text.startsWith("; written by hand\r\n[Window]\r\nLeft=10\r\n\r\n[General]\r\n"
                                "VideoRate=20\r\nExtra=keep me\r\nRecordMode=0\r\n"))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith("\r\n\r\n[Last]\r\nZ=1\r\n")) << text.toStdString();
    // A key that was appended instead of replaced would appear twice, and since the first match
    // wins on reading, the old 9 would stay in force.
    EXPECT_EQ(text.count("VideoRate", Qt::CaseInsensitive), 1);
}

TEST_F(OptionsStore, FailedSaveRaisesUnableToWriteAndKeepsTheOldFile) {
    // Root ignores permissions, so the failures here are ones root meets too: a folder that
    // does not exist, a directory in the file's place, and a file-size limit (as a full disk
    // would) that stops the new file half-written.
    const QString missingFolder = FDir.filePath("no-such-folder/Marowen60.ini");
    const QString directory = FDir.filePath("is-a-directory");
    // The inner folder keeps the directory from being empty, so it could not be removed as an
    // empty one to make room for the file.
    ASSERT_TRUE(QDir().mkpath(directory + "/inside"));
    Options().AreaLeft = 77;
    // A copy to compare with afterwards: a failed save must not change the options in memory
    // either.
    const TOptions before = Options();
    for (const QString& path : {missingFolder, directory}) {
        Runtime().SettingsFileName = path;
        try {
            SaveOptions();
            ADD_FAILURE() << "no error for " << path.toStdString();
        } catch (const EOptionsError& e) {
            // The message names the full path, so the user can see which file could not be
            // written.
            EXPECT_EQ(e.Message, "Unable to write to " + path);
        }
        EXPECT_EQ(Options(), before);
    }
    EXPECT_TRUE(QFileInfo(directory).isDir());
    // Saving must not create the missing folder on its own.
    EXPECT_FALSE(QFileInfo::exists(FDir.filePath("no-such-folder")));

    Runtime().SettingsFileName = FDir.filePath("Marowen60.ini");
    QByteArray old = "[Other]\r\nKeep=1\r\n[General]\r\nAreaLeft=3\r\n";
    // Saving keeps unknown lines, so the new file has to hold these 300 characters too and is sure
    // to exceed the limit of 64 bytes set below.
    old += QByteArray(300, 'x') + "\r\n";
    WriteSettings(old);
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process. When it is ignored, the write fails with an error
    // instead, which is the path to be tested.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again without special rights.
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // Kept outside the try block so that it can be checked after the limit is lifted. It stays
    // empty if nothing is thrown, and the comparison then fails.
    QString message;
    try {
        SaveOptions();
    } catch (const EOptionsError& e) {
        message = e.Message;
    }
    // The limit holds for the whole process and would also hit files written by later tests or the
    // test report, so it is lifted before the first check.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(message, "Unable to write to " + Runtime().SettingsFileName);
    EXPECT_EQ(ReadSettings(), old);
    EXPECT_EQ(Options(), before);
    // The half-written new file must be gone too. The Hidden filter is needed, because names that
    // start with a dot are not listed otherwise.
    EXPECT_EQ(QDir(FDir.path()).entryList({".Marowen60*"}, QDir::Files | QDir::Hidden).size(), 0);
}

TEST_F(OptionsStore, DamagedFilesNeverCrashAndFallBackToDefaults) {
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    QRandomGenerator random(20160315);
    const auto randomBytes = [&](qsizetype size) {
        QByteArray bytes(size, 0);
        // fillRange writes whole 32-bit words, so the size must be a multiple of 4 or the last
        // bytes stay zero. Both sizes used here are.
        random.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
        return bytes;
    };
    const QByteArray binary = randomBytes(4096);
    QByteArray big = "[General]\nVideoRate=20\n";
    // The loop stops only after passing 10 MB, by less than one line, and the extra 100 bytes
    // leave room for that.
    big.reserve(10 * 1024 * 1024 + 100);
    while (big.size() < 10 * 1024 * 1024)
        big += "AreaLeft=not a number\x01\x02\xFF\n";
    const QByteArray bigBinary = randomBytes(10 * 1024 * 1024);
    // An array and not a pointer, because its size is needed: built from a C string, the
    // QByteArray would stop at the first zero byte. The - 1 leaves out the terminator.
    static const char kNulBytes[] = "[General]\nAreaTop=9\0\0\0\nVideoRate=22\n";
    const QByteArray good = "[General]\nAreaTop=9\nVideoRate=22\nVideoType=MP4\n";

    // Where the damage starts decides what is left. Cut in the value, "VideoRate=2" is still a
    // number and is raised to 3; cut in the key, "Vid" has no "=" and the rate falls back to 15.
    // AreaTop=9 comes before both cuts and survives. With zero bytes after it, the 9 is no longer
    // a number and gives 50, but the next line is still read.
    const struct {
        const char* name;
        QByteArray bytes;
        int32_t areaLeft, areaTop, videoRate;
    } cases[] = {
        {"cut in a value", good.left(good.indexOf("22") + 1), 100, 9, 3}, // "2", clamped
        {"cut in a key", good.left(good.indexOf("Video") + 3), 100, 9, 15},
        {"cut in the section", good.left(4), 100, 50, 15},
        {"binary", binary, 100, 50, 15},
        {"binary after the section", "[General]\n" + binary, 100, 50, 15},
        {"nul bytes", QByteArray(kNulBytes, sizeof kNulBytes - 1), 100, 50, 22},
        {"odd-length utf-16", "\xFF\xFE[\0G\0" + binary.left(101), 100, 50, 15},
        {"10 MB text", big, 100, 50, 20},
        {"10 MB binary", bigBinary, 100, 50, 15},
    };
    for (const auto& c : cases) {
        Options() = FirstRun();
        WriteSettings(c.bytes);
        LoadOptions();
        EXPECT_EQ(Options().AreaLeft, c.areaLeft) << c.name;
        EXPECT_EQ(Options().AreaTop, c.areaTop) << c.name;
        EXPECT_EQ(Options().VideoRate, c.videoRate) << c.name;
        // Whatever the bytes were, the type must be one of the known four, as must the store
        // folder be the existing one.
        EXPECT_TRUE(QStringList({"WMV", "MP4", "MOV", "FLV"}).contains(Options().VideoType));
        EXPECT_EQ(Options().StoreDir, FDefaultStore) << c.name;
    }

    // A directory where the file should be reads as no file.
    Runtime().SettingsFileName = FDir.path();
    // Comparing with a fresh record shows that the load changed nothing and raised no error.
    Options() = FirstRun();
    LoadOptions();
    EXPECT_EQ(Options(), FirstRun());
}

} // namespace
