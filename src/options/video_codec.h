#pragma once

#include <QString>

// The video codec of a recording: the file format's classic one (msmpeg4 for WMV, mpeg4 for
// MP4 and MOV, the FLV muxer's own for FLV), or H.264 where the format takes it.
enum class TVideoCodec { Classic, H264 };

// The values the settings key VideoCodec stores; compared exactly. A missing key or any other
// value is the classic codec, so settings from before the key record as they always did.
inline const QString VideoCodecValueClassic = QStringLiteral("Classic");
inline const QString VideoCodecValueH264 = QStringLiteral("H264");

// Any thread.
TVideoCodec VideoCodecOfValue(const QString& value);
QString VideoCodecValue(TVideoCodec codec);
// MP4, MOV and FLV take H.264 (letter case ignored); WMV does not.
bool FormatTakesH264(const QString& videoType);
// The codec a recording of `videoType` uses when `codec` is chosen: WMV stays classic.
TVideoCodec EffectiveVideoCodec(const QString& videoType, TVideoCodec codec);
