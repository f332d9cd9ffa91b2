/*
 * Gathers the options and runtime values into one request when a recording is about to start, and
 * answers questions about that request. Settings are stored in the request's own fields, while the
 * watermark source and the text measurement cache stay connected to the program's live state.
 */
#include "engine/recording_request.h"

#include "options/audio_device_values.h"
#include "options/options.h"
#include "options/runtime_values.h"

#include <QFileInfo>

TRecordingRequest BuildRecordingRequest(TRecordMode mode, const TOptions& o,
                                        TRuntimeValues& runtime) {
    TRecordingRequest r;
    r.Mode = mode;
    r.RecordWindow = o.RecordWindowHandle;
    r.FrameRate = o.VideoRate;
    r.VideoType = o.VideoType;
    r.VideoCodec = VideoCodecOfValue(o.VideoCodec);
    r.VideoSize = o.VideoSize;
    r.AudioDevice = o.AudioDevices;
    r.SecondAudioDevice = o.SecondAudioDevices;
    r.CameraDevice = o.VideoDevices;
    r.Limits = TRecordLimits::FromOptions(o.LimitVideoTime, o.LimitVideoSize);
    r.CursorCapture = o.CursorCapture;
    r.Watermark = WatermarkSettingsOf(o, runtime);
    r.WatermarkSource = &WatermarkSnapshot;
    // A pointer into runtime, not a copy: runtime must outlive the recording that uses this
    // request.
    r.TextWatermarkExtent = &runtime.TextWatermarkExtent;
    r.StoreDir = o.StoreDir;
    r.LibAVDir = runtime.LibAVDir;
    return r;
}

QString SecondAudioInput(const TRecordingRequest& request) {
    const QString& first = request.AudioDevice;
    const QString& second = request.SecondAudioDevice;
    // Case is ignored when comparing, so "Mic" and "mic" count as one input and it is not mixed
    // with itself.
    if (first == AudioValueNone || first == AudioValueDisabled || second.isEmpty() ||
        second == AudioValueNone || second == AudioValueDisabled ||
        second.compare(first, Qt::CaseInsensitive) == 0)
        return QString();
    return second;
}

bool WatermarkImageUnreadable(const TRecordingRequest& request, const QImage& loaded) {
    const QString& file = request.Watermark.ImageFileName;
    // A missing file is not reported here; only one that exists but gave a null image is.
    return IsScreenMode(request.Mode) && !file.isEmpty() && QFileInfo(file).isFile() &&
           loaded.isNull();
}

QString WatermarkImageUnreadableText(const QString& imageFile) {
    return QStringLiteral(u"水印图片无法读取，本次录制不加图片水印。\n%1").arg(imageFile);
}
