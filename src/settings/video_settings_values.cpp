/*
 * Translates between the stored options and the plain values the settings dialog shows, and
 * commits an edited set. Loading turns option texts into list rows, and storing turns rows back
 * into texts, both through the same row lists, so the order of a list decides what a row number
 * means. The default checks work on the plain values alone. A commit writes the record and the
 * watermark font under one lock, saves, and puts both back if saving fails.
 */
#include "settings/video_settings_values.h"

#include "options/font_text.h"
#include "options/options_error.h"
#include "options/settings_store.h"
#include "options/video_codec.h"
#include "options/watermark_settings.h"

namespace {

// The match is exact and case-sensitive: "MOV" gives row 2, while "mov" is not found (-1) and
// gives row 0.
int RowOrZero(const QStringList& rows, const QString& text) {
    const int row = rows.indexOf(text);
    return row < 0 ? 0 : row;
}

// The spin value as the 32-bit field receives it: the low 32 bits, as a typed-in number too
// long for the field would wrap.
int32_t ToField(int64_t value) {
    // For example 4294967297 (2^32 + 1) becomes 1, and 2147483648 becomes -2147483648. Going
    // through unsigned types keeps exactly the low bits.
    return int32_t(uint32_t(uint64_t(value)));
}

} // namespace

const QStringList& FileFormatRows() {
    static const QStringList rows = {QStringLiteral("WMV"), QStringLiteral("MP4"),
                                     QStringLiteral("MOV"), QStringLiteral("FLV")};
    return rows;
}

const QStringList& VideoCodecRows() {
    static const QStringList rows = {VideoCodecValueClassic, VideoCodecValueH264};
    return rows;
}

TVideoCodecListState VideoCodecListState(int fileFormatRow, int chosenRow, bool hasH264Encoder) {
    const bool takesH264 = FormatTakesH264(FileFormatRows().value(fileFormatRow));
    TVideoCodecListState state;
    state.Enabled = takesH264 && hasH264Encoder;
    // The chosen row counts only while the list is enabled and only if it exists; otherwise row 0
    // is shown. The caller's chosen row is not changed, so it can be passed again after the format
    // changes.
    state.Row =
        state.Enabled && chosenRow >= 0 && chosenRow < VideoCodecRows().size() ? chosenRow : 0;
    state.ShowMissingEncoder = takesH264 && !hasH264Encoder;
    return state;
}

const QStringList& VideoRateRows() {
    static const QStringList rows = [] {
        QStringList r;
        for (int rate = MinVideoRate; rate <= 25; ++rate)
            r.append(QString::number(rate));
        return r;
    }();
    return rows;
}

const QStringList& VideoSizeRows() {
    static const QStringList rows = {QStringLiteral("Auto"),
                                     QStringLiteral("320*240 (QVGA)"),
                                     QStringLiteral("640*480 (VGA)"),
                                     QStringLiteral("720*480 (480P)"),
                                     QStringLiteral("1280*720 (720P)"),
                                     QStringLiteral("1920*1080 (1080P)")};
    return rows;
}

TVideoSettingsValues VideoSettingsFromOptions(const TOptions& o) {
    TVideoSettingsValues v;
    v.FileFormatRow = RowOrZero(FileFormatRows(), o.VideoType);
    // The stored text is turned into a codec and back first, so the lookup uses the codec's own
    // value text rather than the stored spelling.
    v.VideoCodecRow = RowOrZero(VideoCodecRows(), VideoCodecValue(VideoCodecOfValue(o.VideoCodec)));
    // A rate of 15 gives row 12. Nothing is clamped: 30 gives row 27, past the last row, 22.
    v.VideoRateRow = o.VideoRate - MinVideoRate;
    v.VideoSizeRow = RowOrZero(VideoSizeRows(), o.VideoSize);
    v.LimitSize = o.LimitVideoSize;
    v.LimitTime = o.LimitVideoTime;
    v.StoreDir = o.StoreDir;
    v.Image = {o.WMark_ImageHorAlign, o.WMark_ImageVerAlign, o.WMark_ImageHorAlignMargin,
               o.WMark_ImageVerAlignMargin};
    v.ImageFileName = o.WMark_ImageFileName;
    v.Text = {o.WMark_TextHorAlign, o.WMark_TextVerAlign, o.WMark_TextHorAlignMargin,
              o.WMark_TextVerAlignMargin};
    v.TextStr = o.WMark_TextStr;
    return v;
}

void VideoSettingsToOptions(const TVideoSettingsValues& v, TOptions& o) {
    o.VideoType = FileFormatRows().value(v.FileFormatRow);
    // Reads the VideoType assigned just above, so the order matters: an H.264 row chosen under a
    // format that does not take it is stored as classic.
    o.VideoCodec = FormatTakesH264(o.VideoType) && v.VideoCodecRow == 1 ? VideoCodecValueH264
                                                                        : VideoCodecValueClassic;
    o.VideoRate = v.VideoRateRow + MinVideoRate;
    // A list without a selection (-1) also stores "Auto". Other rows store their whole text, so
    // row 4 gives "1280*720 (720P)".
    o.VideoSize =
        v.VideoSizeRow <= 0 ? QStringLiteral("Auto") : VideoSizeRows().value(v.VideoSizeRow);
    o.LimitVideoSize = ToField(v.LimitSize);
    o.LimitVideoTime = ToField(v.LimitTime);
    o.StoreDir = v.StoreDir;
    o.WMark_ImageHorAlign = v.Image.HorAlign;
    o.WMark_ImageVerAlign = v.Image.VerAlign;
    o.WMark_ImageHorAlignMargin = ToField(v.Image.HorMargin);
    o.WMark_ImageVerAlignMargin = ToField(v.Image.VerMargin);
    o.WMark_ImageFileName = v.ImageFileName;
    o.WMark_TextHorAlign = v.Text.HorAlign;
    o.WMark_TextVerAlign = v.Text.VerAlign;
    o.WMark_TextHorAlignMargin = ToField(v.Text.HorMargin);
    o.WMark_TextVerAlignMargin = ToField(v.Text.VerMargin);
    o.WMark_TextStr = v.TextStr;
    o.WMark_TextFontInfo = FontToText(v.TextFont);
}

bool GeneralDiffersFromDefault(const TVideoSettingsValues& v) {
    // A codec list without a selection (-1) counts as default, whereas a format, rate or size list
    // without one counts as different.
    return v.FileFormatRow != 0 || v.VideoCodecRow > 0 || v.VideoRateRow != DefaultVideoRateRow ||
           v.VideoSizeRow != 0 || v.LimitSize != 0 || v.LimitTime != 0;
}

bool WaterMarkDiffersFromDefault(const TVideoSettingsValues& v, const TFontRecord& defaultFont) {
    const bool marginsDefault = v.Image.HorMargin <= 0 && v.Image.VerMargin <= 0 &&
                                v.Text.HorMargin <= 0 && v.Text.VerMargin <= 0;
    const bool listsDefault = v.Image.HorAlign <= 0 && v.Image.VerAlign <= 0 &&
                              v.Text.HorAlign <= 0 && v.Text.VerAlign <= 0;
    const bool editsEmpty = v.ImageFileName.isEmpty() && v.TextStr.isEmpty();
    // Fonts are compared by their font text, the form that is stored, so a difference the text
    // does not carry does not count.
    return !(marginsDefault && listsDefault && editsEmpty &&
             FontToText(v.TextFont) == FontToText(defaultFont));
}

QString CommitVideoSettings(const TVideoSettingsValues& values, TSettingsStore& settings,
                            std::optional<TFontRecord>& watermarkFont) {
    TOptions before;
    std::optional<TFontRecord> fontBefore;
    {
        // Both copies are taken under the same lock as the change, so they belong together when
        // they are restored. The lock ends with this block, before the file is written, so threads
        // waiting for the watermark fields are not held up by the disk.
        const auto lock = LockWatermarkFields();
        before = settings.Values();
        fontBefore = watermarkFont;
        VideoSettingsToOptions(values, settings.Values());
        // TextToFont fills an existing record, so an unset font starts as the menu font.
        if (!watermarkFont)
            watermarkFont = TFontRecord::MenuFont();
        TextToFont(*watermarkFont, settings.Values().WMark_TextFontInfo);
    }
    // A file that cannot be written leaves the record as it was.
    try {
        settings.Save();
    } catch (const EOptionsError& e) {
        // The lock was released before saving and has to be taken again, since the rollback
        // replaces the same fields.
        const auto lock = LockWatermarkFields();
        settings.Values() = before;
        watermarkFont = fontBefore;
        return e.Message;
    }
    return {};
}
