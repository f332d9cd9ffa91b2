#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// An INI file as the Windows profile functions read it: section and key names compared
// ASCII case-insensitively (first match wins), blanks around keys and values trimmed, a value
// in matching quotes unquoted. Lines it does not change are kept as they were. Reads UTF-8
// (with or without BOM), UTF-16 with BOM, else GB18030; writes UTF-8 without BOM.
// Not shared between threads.
class TIniStore {
public:
    // Larger files are no settings file of ours; Load does not read them.
    static constexpr qint64 MaxFileBytes = 64 * 1024 * 1024;

    // Replaces the contents with the file's; a missing or unreadable file gives an empty
    // store. Returns whether the file was read.
    bool Load(const QString& fileName);
    // Replaces the contents with the given bytes, decoded as Load does.
    void SetData(const QByteArray& bytes);

    // The value of the first matching key of the first matching section.
    std::optional<QString> ReadString(const QString& section, const QString& key) const;
    // Replaces the first matching key's line, or adds the key at the end of the section (the
    // section at the end of the file). Line breaks in `value` become blanks; a value that
    // would lose blanks or quotes on reading is written in double quotes.
    void WriteString(const QString& section, const QString& key, const QString& value);

    // The whole file as it would be written.
    QByteArray ToUtf8() const;
    // Writes the file to a temporary file in the same folder, flushes it to disk and renames
    // it over `fileName`. Returns false, leaving any old file untouched, on failure.
    bool Save(const QString& fileName) const;

    // Decodes file bytes: BOM first, then UTF-8 if valid, else GB18030.
    static QString Decode(const QByteArray& bytes);

private:
    // One line of the file as written, with what the lookups need from it.
    struct TLine {
        enum TKind { Blank, Other, Section, Key };
        QString Text;
        TKind Kind = Blank;
        QString Name;  // section or key name, trimmed
        QString Value; // a key's value, trimmed and unquoted
    };
    static TLine ParseLine(const QString& text);
    qsizetype FindSection(const QString& section) const;

    QList<TLine> FLines;
    QString FLineBreak = QStringLiteral("\n");
};
