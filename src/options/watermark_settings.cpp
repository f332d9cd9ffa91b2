/*
 * Guards the watermark fields and font with one mutex, held by the UI thread while it changes them
 * and by WatermarkSnapshot() while it copies them.
 */
#include "options/watermark_settings.h"

#include "options/options.h"
#include "options/runtime_values.h"

namespace {
// Not recursive: a thread holding the lock must call WatermarkSettingsOf(), since
// WatermarkSnapshot() would lock again.
std::mutex g_watermarkMutex;
}

// The caller must keep the returned object in a variable; discarding it unlocks at once.
std::unique_lock<std::mutex> LockWatermarkFields() {
    return std::unique_lock<std::mutex>(g_watermarkMutex);
}

TWatermarkSettings WatermarkSnapshot() {
    std::lock_guard<std::mutex> lock(g_watermarkMutex);
    return WatermarkSettingsOf(Options(), Runtime());
}

TWatermarkSettings WatermarkSettingsOf(const TOptions& o, const TRuntimeValues& runtime) {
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
