/*
 * Turns a font record into text and back. Numbers are fixed-width hex fields and the two strings
 * carry their length in front, so the face name needs no escaping. Reading goes through a cursor
 * that moves only past a field it has accepted, and the caller's record gets the new values once
 * the whole text has parsed; otherwise it becomes the menu font.
 */
#include "options/font_text.h"

#include <QStringList>
#include <cstring>
#include <optional>

namespace {

// The order is that of the TStyle bits: entry i stands for 1 << i, and both the writer and the
// parser depend on it.
const char* const kStyleNames[] = {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"};

// Negative fields come in as their 32-bit two's complement, so height -11 is written FFFFFFF5.
QString Hex8(uint32_t v) {
    return QStringLiteral("%1").arg(v, 8, 16, QChar(u'0')).toUpper();
}

// Reads the fields of a font text front to back.
class TFieldReader {
public:
    explicit TFieldReader(const QString& text) : FText(text) {}

    std::optional<uint32_t> Hex() {
        if (FPos + 8 > FText.size())
            return std::nullopt;
        uint32_t v = 0;
        for (int i = 0; i < 8; ++i) {
            const int d = HexDigit(FText[FPos + i].unicode());
            if (d < 0)
                return std::nullopt;
            v = v << 4 | uint32_t(d);
        }
        FPos += 8;
        return v;
    }
    // A length field followed by that many characters.
    std::optional<QString> Counted() {
        const auto n = Hex();
        // The sign test turns away lengths from 80000000 up; the comparison with what is left
        // keeps mid() from quietly returning fewer characters than the length promised.
        if (!n || int32_t(*n) < 0 || qsizetype(*n) > FText.size() - FPos)
            return std::nullopt;
        const QString s = FText.mid(FPos, qsizetype(*n));
        FPos += qsizetype(*n);
        return s;
    }

private:
    static int HexDigit(char16_t c) {
        if (c >= u'0' && c <= u'9')
            return c - u'0';
        if (c >= u'A' && c <= u'F')
            return c - u'A' + 10;
        if (c >= u'a' && c <= u'f')
            return c - u'a' + 10;
        return -1;
    }

    // A reference, so the text must outlive the reader.
    const QString& FText;
    qsizetype FPos = 0;
};

// "[fsBold,fsItalic]" -> style bits; names as the font unit spells them, any ASCII case.
std::optional<uint32_t> ParseStyles(const QString& text) {
    if (text.size() < 2 || !text.startsWith(u'[') || !text.endsWith(u']'))
        return std::nullopt;
    const QString inner = text.mid(1, text.size() - 2);
    uint32_t style = 0;
    if (inner.isEmpty())
        return style;
    // Names are not trimmed and an empty one is unknown, so [fsBold,] and [fsBold, fsItalic] both
    // fail; a repeated name just sets its bit again.
    for (const QString& name : inner.split(u',')) {
        bool known = false;
        for (int i = 0; i < 4; ++i)
            if (name.compare(QLatin1String(kStyleNames[i]), Qt::CaseInsensitive) == 0 &&
                name.size() == qsizetype(strlen(kStyleNames[i]))) {
                style |= 1u << i;
                known = true;
            }
        if (!known)
            return std::nullopt;
    }
    return style;
}

} // namespace

QString FontToText(const TFontRecord& font) {
    QStringList styles;
    for (int i = 0; i < 4; ++i)
        if (font.Style & (1u << i))
            styles << QLatin1String(kStyleNames[i]);
    const QString styleText = u'[' + styles.join(u',') + u']';
    // Lengths count UTF-16 units, as Counted() does, so names outside ASCII read back whole.
    return Hex8(uint32_t(font.Charset)) + Hex8(font.Color) + Hex8(uint32_t(font.Height)) +
           Hex8(uint32_t(font.Orientation)) + Hex8(uint32_t(font.Pitch)) +
           Hex8(uint32_t(font.Quality)) + Hex8(uint32_t(font.Size)) +
           Hex8(uint32_t(font.Name.size())) + font.Name + Hex8(uint32_t(styleText.size())) +
           styleText;
}

void TextToFont(TFontRecord& font, const QString& text) {
    if (text.isEmpty())
        return;
    TFieldReader reader(text);
    uint32_t numbers[7];
    for (uint32_t& n : numbers) {
        const auto v = reader.Hex();
        if (!v) {
            font = TFontRecord::MenuFont();
            return;
        }
        n = *v;
    }
    const auto name = reader.Counted();
    // A failed step carries through as nullopt, so the one test below covers name, style text and
    // styles.
    const auto styleText = name ? reader.Counted() : std::nullopt;
    const auto style = styleText ? ParseStyles(*styleText) : std::nullopt;
    if (!style) {
        font = TFontRecord::MenuFont();
        return;
    }
    // The size comes after the height, so a font unit derives its height from the size; the
    // record keeps both as written so that the text round-trips.
    font.Charset = int32_t(numbers[0]);
    font.Color = numbers[1];
    font.Height = int32_t(numbers[2]);
    font.Orientation = int32_t(numbers[3]);
    font.Pitch = int32_t(numbers[4]);
    font.Quality = int32_t(numbers[5]);
    font.Size = int32_t(numbers[6]);
    font.Name = *name;
    font.Style = *style;
}
