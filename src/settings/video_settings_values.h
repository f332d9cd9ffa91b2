#pragma once

#include "options/font_record.h"
#include "options/options.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

class TSettingsStore;

// Rows of the General page's lists. Row 0 of the size list shows a translated "Auto" but
// always stands for the option value "Auto".
const QStringList& FileFormatRows(); // "WMV", "MP4", "MOV", "FLV"
const QStringList& VideoRateRows();  // "3" to "25"; row = rate - 3
const QStringList& VideoSizeRows();  // "Auto", "320*240 (QVGA)", ... "1920*1080 (1080P)"
const QStringList& VideoCodecRows(); // "Classic", "H264": the VideoCodec values, in row order
inline constexpr int MinVideoRate = 3;
inline constexpr int DefaultVideoRateRow = 12; // 15 frames per second

// One watermark's controls: list rows (-1 = no selection) and margins.
struct TWaterMarkPlacement {
    int HorAlign = 0;
    int VerAlign = 0;
    int64_t HorMargin = 0;
    int64_t VerMargin = 0;

    bool operator==(const TWaterMarkPlacement&) const = default;
};

// What the settings dialog shows, as plain values: list rows, spin values as typed (they may
// lie outside their range until the field is left), texts and the watermark font.
struct TVideoSettingsValues {
    int FileFormatRow = 0;
    int VideoCodecRow = 0; // 0 classic, 1 H.264
    int VideoRateRow = DefaultVideoRateRow;
    int VideoSizeRow = 0;
    int64_t LimitSize = 0;
    int64_t LimitTime = 0;
    QString StoreDir;
    TWaterMarkPlacement Image;
    QString ImageFileName;
    TWaterMarkPlacement Text;
    QString TextStr;
    TFontRecord TextFont;

    bool operator==(const TVideoSettingsValues&) const = default;
};

// The dialog's values for `options` (the loading steps): a format or size the lists lack
// selects row 0; rate and alignments become row indexes as they are, so a value outside a
// list leaves it without a selection. TextFont is left as it is.
TVideoSettingsValues VideoSettingsFromOptions(const TOptions& options);

// Writes the dialog's values into `options` (OK): "Auto" for size row 0 whatever that row
// reads, the selected rows' texts otherwise, rows as indexes, spins as typed (cut to 32 bits),
// texts as typed, and the font as its font text.
void VideoSettingsToOptions(const TVideoSettingsValues& values, TOptions& options);

// The codec list under the file format: usable for the formats that take H.264 when the
// libraries have its encoder; otherwise it shows the classic codec, and the reason when only
// the encoder is missing.
struct TVideoCodecListState {
    bool Enabled = false;
    int Row = 0;
    bool ShowMissingEncoder = false;

    bool operator==(const TVideoCodecListState&) const = default;
};
TVideoCodecListState VideoCodecListState(int fileFormatRow, int chosenRow, bool hasH264Encoder);

// Whether the General page differs from its defaults (WMV, the classic codec, 15, Auto, no
// limits); the store folder does not count.
bool GeneralDiffersFromDefault(const TVideoSettingsValues& values);

// Whether the Watermark page differs from its defaults: any margin above 0, any list beyond
// row 0, any text, or a font text other than `defaultFont`'s.
bool WaterMarkDiffersFromDefault(const TVideoSettingsValues& values,
                                 const TFontRecord& defaultFont);

// Makes `values` the settings in force and saves them. The record and the watermark font
// change together under the watermark lock, as one step for a recording that reads them
// meanwhile. Empty on success; otherwise the error to show, with the record and the font as
// they were. UI thread.
QString CommitVideoSettings(const TVideoSettingsValues& values, TSettingsStore& settings,
                            std::optional<TFontRecord>& watermarkFont);
