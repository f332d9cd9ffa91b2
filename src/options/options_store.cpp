/*
 * Carries the options record between memory and section General of the settings file. Loading
 * takes texts from TIniStore, turns them into values through TOptionsReader and ParseInteger,
 * corrects them in a local copy and publishes that copy under the watermark lock. Saving loads the
 * existing file first, overwrites the known keys in memory and writes the whole back, so foreign
 * keys survive. LoadOptions relies on the settings file name and the default store folder being
 * set beforehand.
 */
#include "options/options_store.h"

#include "options/font_text.h"
#include "options/ini_store.h"
#include "options/options.h"
#include "options/options_error.h"
#include "options/runtime_values.h"
#include "options/video_codec.h"
#include "options/watermark_settings.h"

#include <QFileInfo>
#include <optional>

namespace {

const QString kSection = QStringLiteral("General");

// An integer as the settings were always parsed: optional sign, then decimal digits or hex
// digits after "$", "0x" or "x" (either case). Hex takes 32 bits as two's complement
// ("$FFFFFFFF" is -1); decimal must fit in 32 bits. Nothing else, not even blanks.
std::optional<int32_t> ParseInteger(const QString& text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    // The prefix is looked for after the sign, so "-$10" is accepted and gives -16.
    bool hex = false;
    if (i < n && text[i] == u'$') {
        hex = true;
        ++i;
    } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        hex = true;
        i += 2;
    } else if (i < n && (text[i] == u'x' || text[i] == u'X')) {
        hex = true;
        ++i;
    }
    // No digits are left after the sign and prefix: an empty text, "-", "$" and "0x" all end here
    // instead of counting as 0.
    if (i == n)
        return std::nullopt;
    uint64_t value = 0;
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (hex && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (hex && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            return std::nullopt;
        // Checking the limit after each digit keeps the value within 32 bits before the next
        // multiplication, so the 64-bit arithmetic cannot overflow however long the text is.
        // Leading zeros do no harm: "$0000000001" is 1.
        value = value * (hex ? 16 : 10) + uint64_t(digit);
        if (value > 0xFFFFFFFFull)
            return std::nullopt;
    }
    // Negating as unsigned wraps instead of overflowing: "-$1" becomes 0xFFFFFFFF, which is -1,
    // and "-$FFFFFFFF" becomes 1.
    if (hex) {
        const uint32_t bits = uint32_t(value);
        return int32_t(negative ? 0u - bits : bits);
    }
    // The negative range reaches one further: "-2147483648" passes, "2147483648" does not.
    if (value > (negative ? 0x80000000ull : 0x7FFFFFFFull))
        return std::nullopt;
    // Negated in 64 bits, because 2147483648 has no positive int32_t to negate.
    return int32_t(negative ? -int64_t(value) : int64_t(value));
}

const QStringList kVideoTypes = {"WMV", "MP4", "MOV", "FLV"};
// These exact texts are what the file stores. Rewording one makes files saved with the old text
// load as "Auto".
const QStringList kVideoSizes = {"320*240 (QVGA)",  "640*480 (VGA)",     "720*480 (480P)",
                                 "1280*720 (720P)", "1920*1080 (1080P)", "Auto"};

// Reads one key at a time with the record's fallbacks.
class TOptionsReader {
public:
    // Keeps a reference, so the store must outlive the reader.
    explicit TOptionsReader(const TIniStore& ini) : FIni(ini) {}

    // A value that is no integer is treated like a missing key: VideoRate "abc" gives the
    // fallback, not 0.
    int32_t Integer(const QString& key, int32_t fallback) const {
        const auto text = FIni.ReadString(kSection, key);
        const auto value = text ? ParseInteger(*text) : std::nullopt;
        return value.value_or(fallback);
    }
    // Falls back only when the store returns no value; an empty text it does return is kept.
    QString Text(const QString& key, const QString& fallback) const {
        return FIni.ReadString(kSection, key).value_or(fallback);
    }

private:
    const TIniStore& FIni;
};

} // namespace

void LoadOptions() {
    TIniStore ini;
    // The result can be ignored: a failed load leaves the store empty, so the reads below take
    // their fallbacks.
    ini.Load(Runtime().SettingsFileName);
    const TOptionsReader read(ini);
    // Starting from the current record keeps RecordMode and CursorCapture, which are not read
    // below, when the copy is assigned back.
    TOptions o = Options();
    // On a repeated load, a missing key goes back to these defaults, except that VideoType,
    // VideoSize and StoreDir fall back to what the record holds at that moment.
    const TOptions defaults;

    o.RecordWindowHandle = read.Integer("RecordWindowHandle", defaults.RecordWindowHandle);
    o.AreaLeft = read.Integer("AreaLeft", defaults.AreaLeft);
    o.AreaTop = read.Integer("AreaTop", defaults.AreaTop);
    o.AreaWidth = read.Integer("AreaWidth", defaults.AreaWidth);
    o.AreaHeight = read.Integer("AreaHeight", defaults.AreaHeight);
    o.VideoDevices = read.Text("VideoDevices", defaults.VideoDevices);
    o.AudioDevices = read.Text("AudioDevices", defaults.AudioDevices);
    o.VideoType = read.Text("VideoType", o.VideoType);
    if (!kVideoTypes.contains(o.VideoType)) // case-sensitive: "mp4" is no type
        o.VideoType = QStringLiteral("WMV");
    // Clamped rather than rejected: 0 becomes 3 and 60 becomes 25, while a missing or unparsable
    // rate becomes 15.
    o.VideoRate = std::clamp(read.Integer("VideoRate", defaults.VideoRate), 3, 25);
    o.VideoSize = read.Text("VideoSize", o.VideoSize);
    if (!kVideoSizes.contains(o.VideoSize))
        o.VideoSize = QStringLiteral("Auto");
    o.LimitVideoSize = read.Integer("LimitVideoSize", defaults.LimitVideoSize);
    o.LimitVideoTime = read.Integer("LimitVideoTime", defaults.LimitVideoTime);
    // A relative or vanished folder keeps the default store folder in use.
    const QFileInfo storeDir(read.Text("StoreDir", o.StoreDir));
    if (!storeDir.filePath().isEmpty() && storeDir.isAbsolute() && storeDir.isDir())
        o.StoreDir = storeDir.filePath();
    o.WMark_ImageHorAlign = read.Integer("WMark_ImageHorAlign", defaults.WMark_ImageHorAlign);
    o.WMark_ImageVerAlign = read.Integer("WMark_ImageVerAlign", defaults.WMark_ImageVerAlign);
    o.WMark_ImageHorAlignMargin =
        read.Integer("WMark_ImageHorAlignMargin", defaults.WMark_ImageHorAlignMargin);
    o.WMark_ImageVerAlignMargin =
        read.Integer("WMark_ImageVerAlignMargin", defaults.WMark_ImageVerAlignMargin);
    o.WMark_TextHorAlign = read.Integer("WMark_TextHorAlign", defaults.WMark_TextHorAlign);
    o.WMark_TextVerAlign = read.Integer("WMark_TextVerAlign", defaults.WMark_TextVerAlign);
    o.WMark_TextHorAlignMargin =
        read.Integer("WMark_TextHorAlignMargin", defaults.WMark_TextHorAlignMargin);
    o.WMark_TextVerAlignMargin =
        read.Integer("WMark_TextVerAlignMargin", defaults.WMark_TextVerAlignMargin);
    o.WMark_ImageFileName = read.Text("WMark_ImageFileName", defaults.WMark_ImageFileName);
    o.WMark_TextStr = read.Text("WMark_TextStr", defaults.WMark_TextStr);
    o.WMark_TextFontInfo = read.Text("WMark_TextFontInfo", defaults.WMark_TextFontInfo);
    // Going through the enum and back leaves one of the two exact stored values in the record:
    // "h264" in lower case matches neither and becomes "Classic".
    o.VideoCodec = VideoCodecValue(VideoCodecOfValue(read.Text("VideoCodec", defaults.VideoCodec)));
    o.SecondAudioDevices = read.Text("SecondAudioDevices", defaults.SecondAudioDevices);

    // Taken only after the file is read and checked, so a frame composer waiting in
    // WatermarkSnapshot() is not held up by disk access. It covers both the record and the font;
    // otherwise a snapshot could pair the new text with the old font.
    const auto lock = LockWatermarkFields();
    Options() = o;
    if (Runtime().WatermarkFont)
        TextToFont(*Runtime().WatermarkFont, o.WMark_TextFontInfo);
}

// Reads the record without the watermark lock: its only writer is the UI thread, on which this
// runs.
void SaveOptions() {
    SaveOptionsTo(Options(), Runtime().SettingsFileName);
}

void SaveOptionsTo(const TOptions& o, const QString& fileName) {
    // Starting from the file's present contents is what keeps other sections and keys. A missing
    // file, or one above MaxFileBytes, starts as an empty store.
    TIniStore ini;
    // A file that exists but cannot be read is not replaced: its contents would be lost.
    if (!ini.Load(fileName) && QFileInfo::exists(fileName) &&
        QFileInfo(fileName).size() <= TIniStore::MaxFileBytes)
        throw EOptionsError(QStringLiteral("Unable to write to %1").arg(fileName));

    // Both helpers change only the store in memory; the file stays as it is until Save.
    const auto integer = [&](const char* key, int32_t v) {
        ini.WriteString(kSection, QLatin1String(key), QString::number(v));
    };
    const auto text = [&](const char* key, const QString& v) {
        ini.WriteString(kSection, QLatin1String(key), v);
    };
    // The order of these calls shows only for keys the section lacks, which are added at its end
    // one after another; existing keys keep their place.
    integer("RecordMode", o.RecordMode);
    text("CursorCapture", o.CursorCapture ? QStringLiteral("1") : QStringLiteral("0"));
    integer("RecordWindowHandle", o.RecordWindowHandle);
    integer("AreaLeft", o.AreaLeft);
    integer("AreaTop", o.AreaTop);
    integer("AreaWidth", o.AreaWidth);
    integer("AreaHeight", o.AreaHeight);
    text("VideoDevices", o.VideoDevices);
    text("AudioDevices", o.AudioDevices);
    text("VideoType", o.VideoType);
    integer("VideoRate", o.VideoRate);
    text("VideoSize", o.VideoSize);
    integer("LimitVideoTime", o.LimitVideoTime);
    integer("LimitVideoSize", o.LimitVideoSize);
    text("StoreDir", o.StoreDir);
    integer("WMark_ImageHorAlign", o.WMark_ImageHorAlign);
    integer("WMark_ImageVerAlign", o.WMark_ImageVerAlign);
    integer("WMark_ImageHorAlignMargin", o.WMark_ImageHorAlignMargin);
    integer("WMark_ImageVerAlignMargin", o.WMark_ImageVerAlignMargin);
    text("WMark_ImageFileName", o.WMark_ImageFileName);
    integer("WMark_TextHorAlign", o.WMark_TextHorAlign);
    integer("WMark_TextVerAlign", o.WMark_TextVerAlign);
    integer("WMark_TextHorAlignMargin", o.WMark_TextHorAlignMargin);
    integer("WMark_TextVerAlignMargin", o.WMark_TextVerAlignMargin);
    text("WMark_TextStr", o.WMark_TextStr);
    text("WMark_TextFontInfo", o.WMark_TextFontInfo);
    // Came after the keys above; a file without it records with the classic codecs.
    text("VideoCodec", VideoCodecValue(VideoCodecOfValue(o.VideoCodec)));
    // Came after VideoCodec; a file without it records one sound input.
    text("SecondAudioDevices", o.SecondAudioDevices);

    // The single step that touches the disk, so a failure leaves the old file whole.
    if (!ini.Save(fileName))
        throw EOptionsError(QStringLiteral("Unable to write to %1").arg(fileName));
}
