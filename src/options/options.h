#pragma once

#include <QString>
#include <cstdint>

// Every user choice that survives a restart; one field per settings-file key, named after it.
// Written on the UI thread only. While a recording runs, the frame composer reads the
// watermark fields through WatermarkSnapshot() (watermark_settings.h), and the UI thread
// changes them only under LockWatermarkFields().
struct TOptions {
    int32_t RecordMode = 0;     // 0 area, 1 window, 2 full screen, 3 camera; written, never read
    bool CursorCapture = false; // written, never read
    int32_t RecordWindowHandle = -1;
    int32_t AreaLeft = 100;
    int32_t AreaTop = 50;
    int32_t AreaWidth = 320;
    int32_t AreaHeight = 240;
    QString VideoDevices;
    QString AudioDevices;
    QString VideoType = QStringLiteral("WMV"); // "WMV", "MP4", "MOV" or "FLV"
    int32_t VideoRate = 15;                    // 3..25
    QString VideoSize = QStringLiteral("Auto");
    int32_t LimitVideoTime = 0;      // minutes, 0 = unlimited
    int32_t LimitVideoSize = 0;      // MB, 0 = unlimited
    QString StoreDir;                // DefaultStoreDir() at start-up
    int32_t WMark_ImageHorAlign = 0; // 0 left, 1 centre, 2 right; others behave as 0
    int32_t WMark_ImageVerAlign = 0; // 0 top, 1 centre, 2 bottom; others behave as 0
    int32_t WMark_ImageHorAlignMargin = 0;
    int32_t WMark_ImageVerAlignMargin = 0;
    QString WMark_ImageFileName;
    int32_t WMark_TextHorAlign = 0;
    int32_t WMark_TextVerAlign = 0;
    int32_t WMark_TextHorAlignMargin = 0;
    int32_t WMark_TextVerAlignMargin = 0;
    QString WMark_TextStr;
    QString WMark_TextFontInfo; // font text (font_text.h); empty = keep WatermarkFont
    // "Classic" or "H264" (video_codec.h); the classic codec when missing or unknown.
    QString VideoCodec = QStringLiteral("Classic");
    // The sound input recorded together with AudioDevices ("同时录制"): a device's name,
    // "WindowsDefaultDevices", or "None" (also when missing) for none.
    QString SecondAudioDevices = QStringLiteral("None");

    bool operator==(const TOptions&) const = default;
};

// The program-wide record.
TOptions& Options();
