/*
 * Finds a text by scanning the "key=text" lines from the top, so the first match wins over later
 * duplicates.
 */
#include "lang/text_table.h"

namespace {

char16_t FoldAsciiLetter(char16_t c) {
    // 'A' is 65 and 'a' is 97, hence 32.
    return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
}

} // namespace

bool TextKeysEqual(QStringView a, QStringView b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (FoldAsciiLetter(a[i].unicode()) != FoldAsciiLetter(b[i].unicode()))
            return false;
    }
    return true;
}

QString LookupText(const QStringList& table, QStringView key, const QString& englishDefault) {
    for (const QString& line : table) {
        // Disabled lines and group separators.
        if (line.startsWith(QLatin1String("//")))
            continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        // "Key=" counts as a match too: it yields an empty text, not the default.
        if (TextKeysEqual(QStringView(line).left(eq), key))
            return line.mid(eq + 1);
    }
    return englishDefault;
}
