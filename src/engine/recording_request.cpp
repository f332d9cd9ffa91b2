#include "engine/recording_request.h"

#include "options/options.h"
#include "options/runtime_values.h"

namespace {

// The UI thread is the only writer of these fields, so it reads them without the lock.
TWatermarkSettings WatermarkFields(const TOptions& o, const TRuntimeValues& runtime) {
    TWatermarkSettings s;
    s.ImageHorAlign = o.WMark_ImageHorAlign;
    s.ImageVerAlign = o.WMark_ImageVerAlign;
    s.ImageHorAlignMargin = o.WMark_ImageHorAlignMargin;
    s.ImageVerAlignMargin = o.WMark_ImageVerAlignMargin;
    s.ImageFileName = o.WMark_ImageFileName;
    s.TextHorAlign = o.WMark_TextHorAlign;
    s.TextVerAlign = o.WMark_TextVerAlign;
    s.TextHorAlignMargin = o.WMark_TextHorAlignMargin;
    s.TextVerAlignMargin = o.WMark_TextVerAlignMargin;
    s.TextStr = o.WMark_TextStr;
    s.Font = runtime.WatermarkFont ? *runtime.WatermarkFont : TFontRecord::MenuFont();
    return s;
}

} // namespace

TRecordingRequest BuildRecordingRequest(const TOptions& o, TRuntimeValues& runtime) {
    TRecordingRequest r;
    r.Mode = RecordModeOf(o.RecordMode);
    r.Record = {runtime.RecordLeft, runtime.RecordTop, runtime.RecordWidth, runtime.RecordHeight};
    r.RecordWindow = o.RecordWindowHandle;
    r.FrameRate = o.VideoRate;
    r.VideoType = o.VideoType;
    r.VideoSize = o.VideoSize;
    r.OutputSize = QSize(runtime.OutputWidth, runtime.OutputHeight);
    r.AudioDevice = o.AudioDevices;
    r.CameraDevice = o.VideoDevices;
    r.Limits = TRecordLimits::FromOptions(o.LimitVideoTime, o.LimitVideoSize);
    r.CursorCapture = o.CursorCapture;
    r.Watermark = WatermarkFields(o, runtime);
    r.WatermarkSource = &WatermarkSnapshot;
    r.TextWatermarkExtent = &runtime.TextWatermarkExtent;
    r.StoreDir = o.StoreDir;
    r.OutputFileName = runtime.OutputFileName;
    r.LibAVDir = runtime.LibAVDir;
    return r;
}
