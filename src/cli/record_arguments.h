#pragma once

#include "engine/record_mode.h"
#include "options/video_codec.h"
#include "platform/screen_types.h"

#include <QString>
#include <QStringList>
#include <optional>

// What marowen-record was asked to do.
enum class TRecordAction { Record, ListDevices, Help };

// The longest --duration (about 23 days).
inline constexpr int MaxDurationSeconds = 2000000;

// The command line of marowen-record, checked. Values left unset keep what the settings file
// holds. Plain data: any thread.
struct TRecordArguments {
    TRecordAction Action = TRecordAction::Record;
    // The one target chosen.
    TRecordMode RecordMode = TRecordMode::Area;
    TScreenRect Area;                  // --area
    TWindowHandle Window = NoWindow;   // --window
    QString Camera;                    // --camera
    std::optional<QString> Audio;      // a device name or a reserved value
    // Set with Audio: the input of a second --audio, recorded together with it, else "None".
    std::optional<QString> SecondAudio;
    std::optional<QString> VideoType;  // "WMV", "MP4", "MOV", "FLV"
    std::optional<TVideoCodec> VideoCodec; // --codec classic|h264
    std::optional<int> VideoRate;      // 3..25
    std::optional<QString> VideoSize;  // "Auto" or "W*H"
    std::optional<int> LimitVideoTime; // minutes; 0 or negative: none
    std::optional<int> LimitVideoSize; // MB; 0 or negative: none
    bool CursorCapture = false;
    double DurationSeconds = 0; // 0: until stopped; at most MaxDurationSeconds
    QString Output;             // empty: a new name in the store folder
};

// Parses the arguments after the program name. False with a one-line reason in `error`.
bool ParseRecordArguments(const QStringList& arguments, TRecordArguments& result, QString& error);

// The reason --codec h264 is refused for `videoType` (WMV).
QString H264FormatError(const QString& videoType);

// The help text of marowen-record.
QString RecordUsageText();

// The file extension of a video type: "WMV" -> ".wmv".
QString VideoTypeExtension(const QString& videoType);
