#pragma once

#include "options/font_record.h"

#include <QString>
#include <mutex>

// The watermark fields of the options and the watermark font as one consistent copy, for a
// recording that runs while the settings dialog may change them.
struct TWatermarkSettings {
    int ImageHorAlign = 0;
    int ImageVerAlign = 0;
    int ImageHorAlignMargin = 0;
    int ImageVerAlignMargin = 0;
    QString ImageFileName;
    int TextHorAlign = 0;
    int TextVerAlign = 0;
    int TextHorAlignMargin = 0;
    int TextVerAlignMargin = 0;
    QString TextStr;
    TFontRecord Font; // Runtime().WatermarkFont, or the menu font when there is none
};

// Held by the UI thread while it changes any WMark_ field of Options() or
// Runtime().WatermarkFont. UI thread only.
std::unique_lock<std::mutex> LockWatermarkFields();

// A copy of the current watermark fields and font, taken under the same lock. Any thread
// (the frame composer calls it once per frame).
TWatermarkSettings WatermarkSnapshot();

struct TOptions;
struct TRuntimeValues;
// The watermark fields of these records and their font (the menu font when there is none),
// without the lock: for their writer's thread, or under LockWatermarkFields().
TWatermarkSettings WatermarkSettingsOf(const TOptions& options, const TRuntimeValues& runtime);
