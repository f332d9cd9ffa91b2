/*
 * Keeps an ini file in memory as a list of lines, so that lines nobody changes are saved with the
 * text they were read with. Loading decodes the bytes and sorts each line into section, key, blank
 * or other; reads and writes then search that list from the top. Changes stay in memory until
 * Save, which writes a temporary file beside the target and renames it over the target.
 */
#include "options/ini_store.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

// The profile functions trim blanks and tabs only, not other Unicode spaces.
QString TrimBlanks(QStringView s) {
    qsizetype b = 0, e = s.size();
    while (b < e && IsBlank(s[b]))
        ++b;
    while (e > b && IsBlank(s[e - 1]))
        --e;
    return s.mid(b, e - b).toString();
}

bool SameAsciiCaseless(QStringView a, QStringView b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x >= u'a' && x <= u'z')
            x -= 32;
        if (y >= u'a' && y <= u'z')
            y -= 32;
        if (x != y)
            return false;
    }
    return true;
}

bool IsQuote(QChar c) {
    return c == u'"' || c == u'\'';
}

// The section name of a "[name]" line, if the line is one.
std::optional<QString> SectionName(const QString& line) {
    const QString t = TrimBlanks(line);
    if (!t.startsWith(u'['))
        return std::nullopt;
    qsizetype end = t.indexOf(u']');
    // An unclosed bracket takes the rest of the line as the name, so [Audio reads as Audio.
    if (end < 0)
        end = t.size();
    return TrimBlanks(QStringView(t).mid(1, end - 1));
}

// Key and raw value of a "key=value" line.
bool SplitKeyLine(const QString& line, QString& key, QString& value) {
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0)
        return false;
    key = TrimBlanks(QStringView(line).left(eq));
    value = TrimBlanks(QStringView(line).mid(eq + 1));
    // One matching pair is removed after trimming, so blanks inside the quotes survive. The size
    // test keeps a lone quote mark as a value.
    if (value.size() >= 2 && IsQuote(value.front()) && value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    // A stray carriage return inside a line reads as the blank that writing would make of it,
    // so that a value read and saved reads back the same.
    value.replace(u'\r', u' ');
    return true;
}

QString DecodeGb18030(const QByteArray& bytes) {
    iconv_t cd = iconv_open("UTF-8", "GB18030");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return QString::fromLatin1(bytes);
    // Small blocks keep every call cheap however many bad bytes a damaged file has.
    constexpr size_t kBlock = 4096;
    const size_t total = size_t(bytes.size());
    QByteArray out;
    size_t used = 0, pos = 0;
    while (pos < total) {
        const size_t blockLen = std::min(kBlock, total - pos);
        // A GB18030 sequence never takes more UTF-8 bytes than three per input byte.
        out.resize(qsizetype(used + blockLen * 3 + 16));
        char* in = const_cast<char*>(bytes.constData()) + pos;
        size_t inLeft = blockLen;
        char* dst = out.data() + used;
        size_t dstLeft = size_t(out.size()) - used;
        const size_t result = iconv(cd, &in, &inLeft, &dst, &dstLeft);
        const int error = errno;
        // The input may stop short of the block's end: if a four-byte sequence starts 2 bytes
        // before the end of a 4096-byte block, inLeft is 2, pos moves on by 4094 and the next
        // block starts at that sequence.
        pos += blockLen - inLeft;
        used = size_t(dst - out.data());
        if (result != size_t(-1))
            continue;
        // A sequence cut by the block's end is read again with the next block.
        if (error == EINVAL && pos + inLeft < total)
            continue;
        // An invalid byte, or a sequence cut by the end of the file.
        out.resize(qsizetype(used + 3));
        memcpy(out.data() + used, "\xEF\xBF\xBD", 3);
        used += 3;
        // Skipping a single byte guarantees progress and lets decoding pick up again at the very
        // next one.
        ++pos;
    }
    iconv_close(cd);
    out.resize(qsizetype(used));
    return QString::fromUtf8(out);
}

bool WriteAll(int fd, const QByteArray& data) {
    const char* p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        // Zero counts as failure, or the loop could spin without progress.
        if (n <= 0)
            return false;
        p += n;
        left -= n;
    }
    return true;
}

} // namespace

QString TIniStore::Decode(const QByteArray& bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringDecoder::Utf16LE)(bytes.mid(2));
    if (bytes.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringDecoder::Utf16BE)(bytes.mid(2));
    QStringDecoder utf8(QStringDecoder::Utf8);
    // Assigning to a QString is what runs the decoder, so this has to come before hasError().
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    return DecodeGb18030(bytes);
}

bool TIniStore::Load(const QString& fileName) {
    // Cleared first, so a failed load leaves an empty store rather than the previous file's lines.
    FLines.clear();
    FLineBreak = QStringLiteral("\n");
    QFile file(fileName);
    if (file.size() > MaxFileBytes || !file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    if (bytes.size() > MaxFileBytes)
        return false;
    SetData(bytes);
    return true;
}

void TIniStore::SetData(const QByteArray& bytes) {
    const QString text = Decode(bytes);
    // One CR LF anywhere makes Save end every line that way.
    FLineBreak = text.contains(u"\r\n") ? QStringLiteral("\r\n") : QStringLiteral("\n");
    // Text ending in a line break splits off an empty last piece; kept, it would add a blank line
    // at each load and save.
    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast(); // the final line break
    FLines.clear();
    FLines.reserve(lines.size());
    for (QString& line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        FLines.append(ParseLine(line));
    }
}

TIniStore::TLine TIniStore::ParseLine(const QString& text) {
    TLine line;
    line.Text = text;
    // Sections are tested first, so [a=b] is a section and not a key.
    if (const auto name = SectionName(text)) {
        line.Kind = TLine::Section;
        line.Name = *name;
    } else if (SplitKeyLine(text, line.Name, line.Value)) {
        line.Kind = TLine::Key;
    } else {
        line.Kind = TrimBlanks(text).isEmpty() ? TLine::Blank : TLine::Other;
    }
    return line;
}

qsizetype TIniStore::FindSection(const QString& section) const {
    // With repeated sections the first wins, and keys under a later one of the same name are not
    // found.
    for (qsizetype i = 0; i < FLines.size(); ++i)
        if (FLines[i].Kind == TLine::Section && SameAsciiCaseless(FLines[i].Name, section))
            return i;
    return -1;
}

std::optional<QString> TIniStore::ReadString(const QString& section, const QString& key) const {
    const qsizetype start = FindSection(section);
    if (start < 0)
        return std::nullopt;
    // A key with nothing after its = gives an empty string, which callers can tell from the
    // nullopt of a missing key.
    for (qsizetype i = start + 1; i < FLines.size() && FLines[i].Kind != TLine::Section; ++i)
        if (FLines[i].Kind == TLine::Key && SameAsciiCaseless(FLines[i].Name, key))
            return FLines[i].Value;
    return std::nullopt;
}

void TIniStore::WriteString(const QString& section, const QString& key, const QString& value) {
    QString v = value;
    // The pair goes first so that CR LF becomes one blank and not two. A break left in the value
    // would split the entry into two lines on the next load.
    v.replace(QStringLiteral("\r\n"), QStringLiteral(" "))
        .replace(u'\r', u' ')
        .replace(u'\n', u' ');
    // Quotes guard what reading would strip: a blank followed by x is stored as key=" x", and a
    // value already in matching quotes gets a second pair.
    const bool needsQuotes =
        !v.isEmpty() && (IsBlank(v.front()) || IsBlank(v.back()) ||
                         (v.size() >= 2 && IsQuote(v.front()) && v.back() == v.front()));
    // Parsed from its own text, so the entry in memory is what a reload would give. The key must
    // hold no = and must not start with a bracket.
    const TLine line = ParseLine(key + u'=' + (needsQuotes ? u'"' + v + u'"' : v));

    const qsizetype start = FindSection(section);
    if (start < 0) {
        FLines.append(ParseLine(u'[' + section + u']'));
        FLines.append(line);
        return;
    }
    // Tracks the last non-blank line, so a new key lands before the blank lines that separate
    // sections: with [A], x=1, blank, [B] it goes in at index 2.
    qsizetype lastContent = start;
    for (qsizetype i = start + 1; i < FLines.size() && FLines[i].Kind != TLine::Section; ++i) {
        if (FLines[i].Kind == TLine::Key && SameAsciiCaseless(FLines[i].Name, key)) {
            FLines[i] = line;
            return;
        }
        if (FLines[i].Kind != TLine::Blank)
            lastContent = i;
    }
    FLines.insert(lastContent + 1, line);
}

QByteArray TIniStore::ToUtf8() const {
    QByteArray out;
    for (const TLine& line : FLines) {
        // The source encoding is not kept: a GB18030 file turns into UTF-8 on its first save.
        out += line.Text.toUtf8();
        out += FLineBreak.toLatin1();
    }
    return out;
}

bool TIniStore::Save(const QString& fileName) const {
    // Replace the file a symbolic link points to, not the link.
    QString target = fileName;
    const QFileInfo info(fileName);
    if (info.isSymLink() && info.exists())
        target = info.canonicalFilePath();
    const QFileInfo targetInfo(target);
    const QByteArray dir = QFile::encodeName(targetInfo.absolutePath());
    // In the target's folder, since rename() cannot cross file systems.
    QByteArray temp = dir + "/." + QFile::encodeName(targetInfo.fileName()) + ".XXXXXX";

    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return false;
    struct stat st;
    // mkstemp gives access to the owner only, so the mode of the replaced file is put back.
    const mode_t mode =
        ::stat(QFile::encodeName(target).constData(), &st) == 0 ? (st.st_mode & 07777) : 0644;
    // Data is flushed before the rename, so that after a crash the name does not lead to contents
    // that never reached the disk.
    bool ok = WriteAll(fd, ToUtf8()) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    // close() stands first so that it runs even after a failure.
    ok = ::close(fd) == 0 && ok;
    if (ok)
        ok = ::rename(temp.constData(), QFile::encodeName(target).constData()) == 0;
    if (!ok) {
        ::unlink(temp.constData());
        return false;
    }
    // Make the rename itself durable.
    const int dirFd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    // The rename has already happened, so a folder that cannot be flushed does not make the save
    // fail.
    return true;
}
