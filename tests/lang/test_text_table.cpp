/*
 * Checks how a text is found by its key in a table of key=text lines, and that the built-in
 * Chinese table keeps the rules this lookup depends on. The first tests feed small hand-made
 * tables to LookupText and compare keys with TextKeysEqual. The later ones read ChineseTextLines,
 * directly and through TTextTable into TPublicTexts. A key that is not found has to give the
 * caller's English text, so both hits and misses are tried.
 */
#include "lang/built_in_texts.h"
#include "lang/public_texts.h"
#include "lang/text_table.h"

#include "app/qt_print.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct TLookupCase {
    const char* Name;
    QStringList Table;
    QString Key;
    QString Expected;
};

const QString kDefault = QStringLiteral("English default");

TEST(LookupText, MatchingRules) {
    // The key ends at the first equals sign and nothing is trimmed. K=a=b= therefore has the key K
    // and the text a=b=, while in "Public\Ok =确定" the blank belongs to the key and a search
    // without it misses.
    const QList<TLookupCase> cases = {
        {"ascii letters match in either case",
         {u"MainWindow\\Button\\RecordArea\\Width=宽度:"_s},
         u"MainWindow\\Button\\RecordArea\\width"_s,
         u"宽度:"_s},
        {"a blank before the equals sign is part of the key",
         {u"Public\\Ok =确定"_s},
         u"Public\\Ok"_s,
         kDefault},
        {"a leading blank is part of the key", {u" Public\\Ok=确定"_s}, u"Public\\Ok"_s, kDefault},
        {"non-ASCII letters must match exactly", {u"Größe\\Ä=x"_s}, u"Größe\\ä"_s, kDefault},
        {"ASCII letters fold beside exact non-ASCII ones", {u"größe=x"_s}, u"GRößE"_s, u"x"_s},
        {"identical non-ASCII key", {u"Größe\\Ä=x"_s}, u"größe\\Ä"_s, u"x"_s},
        {"further equals signs stay in the text", {u"K=a=b="_s}, u"K"_s, u"a=b="_s},
        {"a line ending at its equals sign gives an empty text", {u"K="_s}, u"K"_s, u""_s},
        {"the first of two lines wins", {u"K=first"_s, u"k=second"_s}, u"K"_s, u"first"_s},
        {"a disabled line never counts", {u"//K=off"_s, u"K=on"_s}, u"K"_s, u"on"_s},
        {"a disabled line is no key either", {u"//K=off"_s}, u"//K"_s, kDefault},
        {"separators define nothing", {u"//--ok--33"_s, u"//--"_s}, u"//--"_s, kDefault},
        {"a line without equals sign defines nothing", {u"K"_s, u"K=x"_s}, u"K"_s, u"x"_s},
        {"a key that is a prefix does not match", {u"KK=x"_s, u"K\\L=y"_s}, u"K"_s, kDefault},
        {"a missing key gives the English default", {u"A=b"_s}, u"Missing"_s, kDefault},
        {"an empty table gives the English default", {}, u"A"_s, kDefault},
    };
    for (const TLookupCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString text = LookupText(c.Table, c.Key, kDefault);
        // QString compares a null string and an empty one as equal, so this check alone would
        // accept a null result for the line K=. The null check that follows tells them apart.
        EXPECT_EQ(text, c.Expected);
        // An empty text is not a missing one.
        EXPECT_EQ(text.isNull(), c.Expected.isNull());
    }
}

TEST(LookupText, KeyEquality) {
    EXPECT_TRUE(TextKeysEqual(u"AbZ\\az", u"aBz\\AZ"));
    EXPECT_FALSE(TextKeysEqual(u"A", u"A "));
    // These two differ by 0x20 (0x40 and 0x60), just as A and a do, so folding that bit without a
    // range check would wrongly match them. The next two pairs differ in the same way.
    EXPECT_FALSE(TextKeysEqual(u"@", u"`")); // neighbours of the letter ranges
    EXPECT_FALSE(TextKeysEqual(u"[", u"{"));
    EXPECT_FALSE(TextKeysEqual(u"É", u"é"));
}

TEST(BuiltInTexts, EveryLineDefinesADistinctKey) {
    const QStringList& lines = ChineseTextLines();
    QStringList keys;
    for (const QString& line : lines) {
        if (line.startsWith(u"//"))
            continue;
        const qsizetype eq = line.indexOf(u'=');
        // Position -1 means no equals sign and 0 an empty key. Either ends the test, since the
        // split below needs a real position.
        ASSERT_GT(eq, 0) << line.toStdString();
        EXPECT_FALSE(line.mid(eq + 1).isEmpty()) << line.toStdString();
        const QString key = line.left(eq);
        // The first matching line wins, so a later line with an equal key could never be reached.
        // The comparison uses the lookup's own case rule to catch keys that differ only in ASCII
        // case.
        for (const QString& earlier : keys)
            EXPECT_FALSE(TextKeysEqual(key, earlier)) << "shadowed: " << key.toStdString();
        keys.append(key);
    }
    EXPECT_TRUE(keys.first() == u"Public\\Ok");
}

TEST(BuiltInTexts, SpellingsAndGaps) {
    const QStringList& lines = ChineseTextLines();
    EXPECT_EQ(LookupText(lines, u"MainWindow\\Button\\RecordArea\\width", u"Width:"_s), u"宽度:"_s);
    // The hidden Exit item has no line and keeps its English text.
    EXPECT_EQ(LookupText(lines, u"MainWindow\\MainMenu\\Help\\Exit", u"Exit"_s), u"Exit"_s);
    EXPECT_EQ(LookupText(lines, u"MainWindow\\Button\\Settings\\Watermark\\Browse\\Bitmaps",
                         u"Bitmaps "_s),
              u"位图文件"_s);
}

TEST(BuiltInTexts, PublicTextsComeFromTheTable) {
    const TPublicTexts english;
    const TPublicTexts chinese = TPublicTexts::Lookup(TTextTable(ChineseTextLines()));
    EXPECT_EQ(chinese.Ok, u"确定"_s);
    EXPECT_EQ(chinese.WindowsDefaultDevices, u"系统默认设备"_s);
    EXPECT_EQ(chinese.Disble, u"禁用"_s);
    EXPECT_EQ(chinese.ErrorCode, u"错误代码"_s);

    const TPublicTexts fromEmpty = TPublicTexts::Lookup(TTextTable({}));
    // Comparing with a default-made object shows that a miss changes nothing; the literals below
    // also pin the English wording itself.
    EXPECT_EQ(fromEmpty.Ok, english.Ok);
    EXPECT_EQ(fromEmpty.AudioInputDevices, u"Audio Input Devices:"_s);
    EXPECT_EQ(fromEmpty.ErrorCode, u"Error Code"_s);
}

} // namespace
