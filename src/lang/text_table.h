#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// Two text keys are equal when they have the same length and each character matches; an
// ASCII letter also matches the same letter in the other case. Nothing is trimmed.
bool TextKeysEqual(QStringView a, QStringView b);

// The text of the first line of `table` that defines `key`, else `englishDefault`. A line
// defines a text when it has an "=": the part before the first "=" is its key, everything after
// it (further "=" included, possibly nothing) its text. Lines starting with "//" define nothing.
QString LookupText(const QStringList& table, QStringView key, const QString& englishDefault);

// One application's copy of the table lines. UI thread only.
class TTextTable {
public:
    explicit TTextTable(QStringList lines) : FLines(std::move(lines)) {}

    QString Text(QStringView key, const QString& englishDefault) const {
        return LookupText(FLines, key, englishDefault);
    }
    const QStringList& Lines() const { return FLines; }

private:
    QStringList FLines;
};
