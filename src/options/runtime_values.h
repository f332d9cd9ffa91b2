#pragma once

#include "options/font_record.h"
#include "options/text_extent.h"

#include <QString>
#include <cstdint>
#include <optional>

// Values shared by the whole program but not stored in the settings file. Written on the UI
// thread; a recording reads what was set before it started. WatermarkFont is changed only
// under LockWatermarkFields() and read by other threads through WatermarkSnapshot()
// (watermark_settings.h); TextWatermarkExtent may be used from any thread.
struct TRuntimeValues {
    QString ProgramDir;                       // with a trailing "/"
    QString LibAVDir;                         // ProgramDir + "LibAV"
    QString SettingsFileName;                 // config folder + "/Marowen/Marowen60.ini"
    std::optional<TFontRecord> WatermarkFont; // created at start-up from the main window's font
    TTextExtent TextWatermarkExtent;          // reset before every recording and preview
};

// The program-wide instance.
TRuntimeValues& Runtime();
