/*
 * Checks TIniStore, which holds the lines of an ini file, looks values up by section and key, and
 * writes changes back without disturbing the rest. Bytes enter through SetData or Load, are
 * decoded to text whatever their encoding, and leave as UTF-8 through ToUtf8 or Save. Most tests
 * work on bytes in memory; only the save tests touch the disk.
 */
#include "options/ini_store.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Encodes without a byte order mark, which the callers add. Characters beyond 16 bits need no
// special care, since a QString already holds them as two units.
QByteArray Utf16(const QString& text, bool bigEndian) {
    QByteArray out;
    for (QChar c : text) {
        const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
        // QByteArray{1, hi} is one byte of value hi. Building it by count keeps the zero bytes,
        // which make up half of any ASCII text in UTF-16 and would end a C string.
        out += bigEndian ? QByteArray{1, hi} + lo : QByteArray{1, lo} + hi;
    }
    return out;
}

TIniStore StoreOf(const QByteArray& bytes) {
    TIniStore ini;
    ini.SetData(bytes);
    return ini;
}

} // namespace

TEST(IniStoreEncoding, ReadsEveryEncodingTheProfileFunctionsLeaveBehind) {
    const QString text = QString::fromUtf8("[General]\r\nWMark_TextStr=水印😀€\r\n");
    // "水印😀€" in GB18030: two-byte, four-byte (beyond GBK) and the euro sign.
    const QByteArray gb18030 = QByteArray("[General]\r\nWMark_TextStr=") +
                               QByteArray::fromHex("cbaed3a19439fc36a2e3") + "\r\n";
    // Without a mark the content has to decide. The first two characters in GB18030, CBAE D3A1,
    // would also pass as UTF-8; the 94 after them cannot start a UTF-8 character, so the text as a
    // whole does not.
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"utf-8", text.toUtf8()},
        {"utf-8 bom", "\xEF\xBB\xBF" + text.toUtf8()},
        {"utf-16le bom", "\xFF\xFE" + Utf16(text, false)},
        {"utf-16be bom", "\xFE\xFF" + Utf16(text, true)},
        {"gb18030", gb18030},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StoreOf(c.bytes).ReadString("General", "WMark_TextStr"),
                  QString::fromUtf8("水印😀€"))
            << c.name;
}

TEST(IniStoreEncoding, InvalidBytesBecomeReplacementCharactersNotACrash) {
    // 0xFF is no lead byte in GB18030; 0x81 at the end is a cut-off sequence.
    const TIniStore ini = StoreOf("[General]\nA=x\xFFy\nB=z\x81");
    // One bad byte costs one character: the "y" after it and the next line are still read.
    EXPECT_EQ(ini.ReadString("General", "A"), QString::fromUtf8("x\uFFFDy"));
    EXPECT_EQ(ini.ReadString("General", "B"), QString::fromUtf8("z\uFFFD"));
}

TEST(IniStoreLookup, MatchesLikeTheProfileFunctions) {
    const TIniStore ini = StoreOf("top=before any section\n"
                                  "[Other]\nVideoRate=1\n"
                                  "  [ general ]  \n"
                                  "  videorate  =  20  \n"
                                  "VIDEORATE=21\n"
                                  "Quoted=\"  spaced  \"\n"
                                  "Single='x'\n"
                                  "Half=\"open\n"
                                  "Inner=a=b\n"
                                  "NoEquals\n"
                                  "Wide=\u3000x\u3000\n"
                                  "StrayCr=a\rb\r\n"
                                  "[GENERAL]\nLater=1\n");
    // nullopt means that the key is not there, which callers can tell from a key with an empty
    // value.
    const struct {
        const char* key;
        std::optional<QString> value;
    } cases[] = {
        {"VideoRate", "20"},        // case-insensitive, trimmed, first match wins
        {"Quoted", "  spaced  "},   // matching quotes removed, inside kept
        {"Single", "x"},            //
        {"Half", "\"open"},         // unmatched quote kept
        {"Inner", "a=b"},           // split at the first "="
        {"NoEquals", std::nullopt}, //
        {"Wide", "\u3000x\u3000"},  // only blanks and tabs are trimmed
        {"StrayCr", "a b"},         // as writing would store it
        {"Later", std::nullopt},    // the first matching section only
        {"top", std::nullopt},      // lines before any section belong to none
    };
    for (const auto& c : cases)
        EXPECT_EQ(ini.ReadString("General", c.key), c.value) << c.key;
    EXPECT_EQ(ini.ReadString("other", "videorate"), "1");
    EXPECT_EQ(ini.ReadString("Missing", "VideoRate"), std::nullopt);
}

TEST(IniStoreWrite, ReplacesInPlaceAndKeepsEverythingElse) {
    TIniStore ini = StoreOf("; comment\r\n[Other]\r\nKeep=1\r\n\r\n[General]\r\n"
                            "x=old\r\nunknown=kept\r\n\r\n[Tail]\r\nT=2\r\n");
    // "X" finds the line "x=old" and replaces it where it stands, in the caller's spelling.
    // "Added" goes after the last key of its section but before the blank line, and both take over
    // the file's CRLF line ends.
    ini.WriteString("General", "X", "new");
    ini.WriteString("General", "Added", "v");
    EXPECT_EQ(ini.ToUtf8(),
              QByteArray("; comment\r\n[Other]\r\nKeep=1\r\n\r\n[General]\r\n"
                         "X=new\r\nunknown=kept\r\nAdded=v\r\n\r\n[Tail]\r\nT=2\r\n"));
}

TEST(IniStoreWrite, NewSectionGoesAtTheEnd) {
    TIniStore ini;
    ini.WriteString("General", "A", "1");
    ini.WriteString("General", "B", "");
    EXPECT_EQ(ini.ToUtf8(), QByteArray("[General]\nA=1\nB=\n"));
}

// Reading trims blanks and removes one pair of matching quotes, so a value that has either at its
// ends must be written in a form that survives this.
TEST(IniStoreWrite, ValuesReadBackExactlyAndCannotAddLines) {
    const QString values[] = {"  lead and trail  ", "\"quoted\"", "'q'", "plain", "",
                              "中文 text",          "a\tb"};
    for (const QString& v : values) {
        TIniStore ini;
        ini.WriteString("General", "K", v);
        EXPECT_EQ(StoreOf(ini.ToUtf8()).ReadString("General", "K"), v) << v.toStdString();
    }
    TIniStore ini;
    // A line break in a value would start a new line and so a new key or section. Each break, CRLF
    // or a lone LF, becomes one blank instead.
    ini.WriteString("General", "K", "one\r\nInjected=1\n[Evil]");
    const TIniStore back = StoreOf(ini.ToUtf8());
    EXPECT_EQ(back.ReadString("General", "K"), "one Injected=1 [Evil]");
    EXPECT_EQ(back.ReadString("General", "Injected"), std::nullopt);
}

TEST(IniStoreSave, WritesUtf8WithoutBomAndReplacesAtomically) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("s.ini");
    TIniStore ini;
    ini.WriteString("General", "StoreDir", QString::fromUtf8("/视频"));
    ASSERT_TRUE(ini.Save(path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QString::fromUtf8("[General]\nStoreDir=/视频\n").toUtf8());
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"s.ini"});

    TIniStore loaded;
    EXPECT_TRUE(loaded.Load(path));
    // Load and Save report failure through their result: a missing file and a missing folder both
    // give false.
    EXPECT_FALSE(loaded.Load(dir.filePath("missing.ini")));
    EXPECT_FALSE(ini.Save(dir.filePath("no/such/folder/s.ini")));
}

// Putting a new file in the place of the given path would turn the link into a plain file and
// leave its target with the old values. So the test checks both that the link is still one and
// that the target has changed.
TEST(IniStoreSave, ReplacesTheTargetOfASymbolicLink) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString real = dir.filePath("real.ini"), link = dir.filePath("link.ini");
    QFile f(real);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[General]\nA=1\n");
    f.close();
    ASSERT_TRUE(QFile::link(real, link));
    TIniStore ini;
    ASSERT_TRUE(ini.Load(link));
    ini.WriteString("General", "A", "2");
    ASSERT_TRUE(ini.Save(link));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    TIniStore back;
    ASSERT_TRUE(back.Load(real));
    EXPECT_EQ(back.ReadString("General", "A"), "2");
}
