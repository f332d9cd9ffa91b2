/*
 * Translates between stored codec values and TVideoCodec, and drops a chosen codec the video type
 * cannot take.
 */
#include "options/video_codec.h"

TVideoCodec VideoCodecOfValue(const QString& value) {
    return value == VideoCodecValueH264 ? TVideoCodec::H264 : TVideoCodec::Classic;
}

QString VideoCodecValue(TVideoCodec codec) {
    return codec == TVideoCodec::H264 ? VideoCodecValueH264 : VideoCodecValueClassic;
}

bool FormatTakesH264(const QString& videoType) {
    const QString type = videoType.toUpper();
    return type == QLatin1String("MP4") || type == QLatin1String("MOV") ||
           type == QLatin1String("FLV");
}

// "mp4" with H264 stays H264; "WMV" with H264 gives Classic.
TVideoCodec EffectiveVideoCodec(const QString& videoType, TVideoCodec codec) {
    return FormatTakesH264(videoType) ? codec : TVideoCodec::Classic;
}
