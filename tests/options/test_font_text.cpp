/*
 * Checks the font record in its two conversions: to and from a single line of text, and to and
 * from Qt's font and colour types. The text tests write a record out, read it back into one filled
 * with other values, and compare the whole record, so a field the reader forgets is noticed. Text
 * that cannot be parsed must give the complete menu font, while empty text must leave the record
 * alone. The Qt tests fix how height, size, style bits and colour numbers are turned into what is
 * drawn.
 */
#include "options/font_record.h"
#include "options/font_text.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPalette>
#include <gtest/gtest.h>

namespace {

// Seven numbers of eight hex digits each, then two texts that each follow their own eight-digit
// length. Here the third number, FFFFFFF5, is the height -11 in two's complement, the seventh is
// the size 8, 00000006 is the length of the face name and 00000002 that of the empty style list
// "[]".
const QString kTahoma =
    "00000001FF000008FFFFFFF50000000000000000000000000000000800000006Tahoma00000002[]";

// Sets only these four fields; the others keep the defaults of TFontRecord, which the cases then
// change one by one.
TFontRecord Font(const QString& name, uint32_t style, int32_t height, int32_t size) {
    TFontRecord r;
    r.Name = name;
    r.Style = style;
    r.Height = height;
    r.Size = size;
    return r;
}

// A record unlike any of the cases, so that every field must change.
TFontRecord Other() {
    TFontRecord r;
    r.Charset = 200;
    r.Color = 0x123456;
    r.Height = 99;
    r.Orientation = 1;
    r.Pitch = TFontRecord::fpVariable;
    r.Quality = TFontRecord::fqDraft;
    r.Size = 77;
    r.Name = "Other";
    r.Style = TFontRecord::fsStrikeOut;
    return r;
}

} // namespace

TEST(FontText, TahomaExample) {
    TFontRecord tahoma = Font("Tahoma", 0, -11, 8);
    tahoma.Charset = 1;
    tahoma.Color = 0xFF000008;
    EXPECT_EQ(FontToText(tahoma), kTahoma);

    TFontRecord read = Other();
    TextToFont(read, kTahoma);
    EXPECT_EQ(read, tahoma);
    read = Other();
    // toLower also changes the face name, whose case matters in the comparison, so it is put back
    // afterwards.
    TextToFont(read, kTahoma.toLower().replace("tahoma", "Tahoma")); // lower-case hex digits
    EXPECT_EQ(read, tahoma);
}

TEST(FontText, RoundTripsEveryField) {
    using R = TFontRecord;
    TFontRecord cases[] = {
        Font("Tahoma", 0, -11, 8),
        Font("DejaVu Sans", R::fsBold | R::fsItalic, -16, 12),
        Font(QString::fromUtf8("微软雅黑"),
             R::fsBold | R::fsItalic | R::fsUnderline | R::fsStrikeOut, -32, 24),
        Font("WenQuanYi Micro Hei", R::fsUnderline | R::fsStrikeOut, 20, 11),
        Font(QString::fromUtf8("😀 Emoji [Face]"), R::fsItalic, -13, 10), // surrogate pair
        Font("", 0, -11, 8),
    };
    cases[1].Color = 0x0000FF; // red as 0x00BBGGRR
    cases[1].Pitch = R::fpFixed;
    cases[1].Quality = R::fqClearTypeNatural;
    cases[2].Charset = 134;
    cases[2].Orientation = -900;
    cases[3].Quality = R::fqNonAntialiased;
    cases[3].Pitch = R::fpVariable;
    // Reading starts from Other() each time, so a field that is not read keeps a wrong value and
    // the comparison fails.
    for (const TFontRecord& c : cases) {
        TFontRecord read = Other();
        TextToFont(read, FontToText(c));
        EXPECT_EQ(read, c) << FontToText(c).toStdString();
    }
    // The lengths are in hex: "DejaVu Sans" has 11 characters, 0000000B, and "[fsBold,fsItalic]"
    // has 17, 00000011.
    EXPECT_TRUE(FontToText(cases[1]).endsWith("0000000B"
                                              "DejaVu Sans"
                                              "00000011[fsBold,fsItalic]"));
    // The emoji takes two UTF-16 units, so the name counts 15 and not 14. The brackets inside it
    // do no harm, because the reader goes by the length and does not search for "[".
    EXPECT_TRUE(FontToText(cases[4]).contains("0000000F" + cases[4].Name)); // UTF-16 units
    EXPECT_TRUE(FontToText(cases[2]).contains("FFFFFC7C")); // -900, two's complement
}

TEST(FontText, UnparsableTextGivesTheMenuFont) {
    const QString head = kTahoma.left(56); // the seven numbers
    const char* const cases[] = {
        "x",
        "0000000",          // cut inside the first field
        "00000001FF00000G", // non-hex digit
        "00000001 F000008", // blank inside a field
        "-0000001FF000008", // sign
    };
    for (const char* c : cases) {
        TFontRecord read = Other();
        TextToFont(read, c);
        EXPECT_EQ(read, TFontRecord::MenuFont()) << c;
    }
    // The numbers in front are valid here, so the reader has already got through seven fields when
    // it fails. The result must still be the whole menu font, not a mix of parsed numbers and old
    // values.
    const QString tails[] = {
        "00000006Tahoma",                          // cut after the face name
        "00000006Tahoma0000000",                   // cut in the style length
        "00000006Tahoma00000002[",                 // cut in the style text
        "00000006Taho",                            // face name shorter than its length
        "FFFFFFFFTahoma00000002[]",                // negative length
        "00000006Tahoma00000009[fsBlink]",         // unknown style
        "00000006Tahoma00000011[fsBold,fsShadow]", // one unknown style
        "00000006Tahoma00000007[fsBold",           // no closing bracket
        "00000006Tahoma00000007fsBold]",           // no opening bracket
        "00000006Tahoma00000009[fsBold,]",         // empty style name
        "00000006Tahoma0000000FfsBold,fsItalic",   // no brackets
        "0000000ZTahoma00000002[]",                // non-hex length
    };
    for (const QString& tail : tails) {
        TFontRecord read = Other();
        TextToFont(read, head + tail);
        EXPECT_EQ(read, TFontRecord::MenuFont()) << tail.toStdString();
    }
    TFontRecord read = Other();
    TextToFont(read, "");
    EXPECT_EQ(read, Other()); // empty text: no change
    TextToFont(read, head + "00000006Tahoma00000008[FSBOLD]");
    EXPECT_EQ(read.Style, uint32_t(TFontRecord::fsBold)); // names in any case
}

TEST(FontRecord, MenuFontIsTheDesktopGeneralFont) {
    const TFontRecord menu = TFontRecord::MenuFont();
    // Asks the desktop for its font at run time, so the test does not depend on which font is
    // installed.
    const QFont general = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    EXPECT_EQ(menu.Name, general.family());
    EXPECT_EQ(menu.Color, TFontRecord::clWindowText);
    EXPECT_EQ(menu.ToQFont().family(), general.family());
}

TEST(FontRecord, ConvertsToQtFontAndColour) {
    using R = TFontRecord;
    const QFont tahoma = Font("Tahoma", 0, -11, 8).ToQFont();
    EXPECT_EQ(tahoma.family(), "Tahoma");
    // The pixel size is positive although the height is -11. The size of 8 points leads to the
    // same number: 8 * 96 / 72 = 10.67, rounded to 11.
    EXPECT_EQ(tahoma.pixelSize(), 11); // character height in pixels
    EXPECT_FALSE(tahoma.bold());

    const QFont styled =
        Font("DejaVu Sans", R::fsBold | R::fsItalic | R::fsUnderline | R::fsStrikeOut, 0, 14)
            .ToQFont();
    // 14 * 96 / 72 = 18.67, rounded to 19.
    EXPECT_EQ(styled.pixelSize(), 19); // no character height: 14 points at 96 dpi
    EXPECT_TRUE(styled.bold());
    EXPECT_TRUE(styled.italic());
    EXPECT_TRUE(styled.underline());
    EXPECT_TRUE(styled.strikeOut());

    TFontRecord fixed = Font("DejaVu Sans Mono", 0, -11, 8);
    fixed.Pitch = R::fpFixed;
    fixed.Quality = R::fqNonAntialiased;
    EXPECT_TRUE(fixed.ToQFont().fixedPitch());
    EXPECT_TRUE(fixed.ToQFont().styleStrategy() & QFont::NoAntialias);

    const QPalette palette = QGuiApplication::palette();
    // Plain colours hold red in the lowest byte, so 0x00FF8000 is blue FF, green 80, red 00.
    // Values from 0xFF000000 up name a system colour by their low byte and are looked up in the
    // palette.
    const struct {
        uint32_t color;
        QColor expected;
    } colors[] = {
        {0x000000FF, QColor(255, 0, 0)},
        {0x00FF8000, QColor(0, 0x80, 0xFF)},
        {0xFF000008, palette.color(QPalette::Text)},      // window text
        {0xFF000005, palette.color(QPalette::Base)},      // window
        {0xFF00000D, palette.color(QPalette::Highlight)}, // highlight
        {0xFF000012, palette.color(QPalette::ButtonText)},
        {0x1FFFFFFF, palette.color(QPalette::Text)}, // "none"
    };
    for (const auto& c : colors) {
        R r;
        r.Color = c.color;
        EXPECT_EQ(r.ToQColor(), c.expected) << std::hex << c.color;
    }
}

// A font text written at another DPI keeps its height field; the size decides the drawing.
TEST(FontRecord, TheSizeSupersedesTheHeight) {
    // With a size, the height has no say: size 8 gives 11 pixels for heights -11, -13 and -16
    // alike. With size 0 the height is used without its sign, so -13 and 13 both give 13.
    const struct {
        int32_t height, size, pixels;
    } cases[] = {
        {-11, 8, 11}, {-13, 8, 11}, {-16, 8, 11}, {-16, 12, 16}, {-13, 0, 13}, {13, 0, 13},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Font("DejaVu Sans", 0, c.height, c.size).ToQFont().pixelSize(), c.pixels)
            << "height " << c.height << " size " << c.size;
    }
}

// Whichever unit the Qt font was set in, the record gets both. 11 pixels are 11 * 72 / 96 = 8.25,
// stored as size 8, and 12 points are 16 pixels, stored as height -16.
TEST(FontRecord, FromQtFontKeepsHeightAndSizeConsistent) {
    QFont pixels("DejaVu Sans");
    pixels.setPixelSize(11);
    pixels.setBold(true);
    pixels.setUnderline(true);
    const TFontRecord a = TFontRecord::FromQFont(pixels, QColor(0x11, 0x22, 0x33));
    EXPECT_EQ(a.Height, -11);
    EXPECT_EQ(a.Size, 8);
    EXPECT_EQ(a.Color, 0x332211u);
    EXPECT_EQ(a.Style, uint32_t(TFontRecord::fsBold | TFontRecord::fsUnderline));
    EXPECT_EQ(a.Name, "DejaVu Sans");

    QFont points("DejaVu Sans");
    points.setPointSize(12);
    points.setItalic(true);
    const TFontRecord b = TFontRecord::FromQFont(points, Qt::black);
    EXPECT_EQ(b.Height, -16);
    EXPECT_EQ(b.Size, 12);
    EXPECT_EQ(b.Style, uint32_t(TFontRecord::fsItalic));
    EXPECT_EQ(b.ToQFont().pixelSize(), 16);
}
