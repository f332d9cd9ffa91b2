#pragma once

#include "engine/record_mode.h"
#include "engine/recording_progress.h"
#include "options/video_codec.h"
#include "options/watermark_settings.h"
#include "platform/screen_types.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <functional>
#include <optional>

class TTextExtent;
struct TOptions;
struct TRuntimeValues;

// Everything one recording is made from, fixed when it starts. A plain value: build it, change
// what you like, hand it to TRecordingJob::Start; later changes of the program's options do
// not reach a recording that runs (except the live watermark source below).
struct TRecordingRequest {
    TRecordMode Mode = TRecordMode::Area;
    TScreenRect Record; // the area (area mode; full screen: the screen)
    // Window mode: the capture rectangle the launch measured, kept when the window has gone by
    // the start. Unset: Record.
    std::optional<TScreenRect> Capture;
    TWindowHandle RecordWindow = NoWindow;
    int FrameRate = 15;                        // frames per second
    QString VideoType = QStringLiteral("WMV"); // "WMV", "MP4", "MOV" or "FLV"
    TVideoCodec VideoCodec = TVideoCodec::Classic; // H.264 only where VideoType takes it
    QString VideoSize = QStringLiteral("Auto");
    QSize OutputSize{320, 240}; // the camera's picture size
    // A sound input's name, or "WindowsDefaultDevices", "None", "Disble".
    QString AudioDevice;
    // The sound input mixed with AudioDevice's: a name or "WindowsDefaultDevices"; "None",
    // "Disble" or empty for none. Left out while AudioDevice records nothing, and when it names
    // AudioDevice's input again (SecondAudioInput).
    QString SecondAudioDevice = QStringLiteral("None");
    QString CameraDevice;
    TRecordLimits Limits;
    bool CursorCapture = false;
    // A screen recording's first picture is grabbed as the start begins, before the sound
    // inputs and the file are opened, so that the recording starts at the start command.
    // Only where nothing of ours has to leave the screen first: a window hidden just before
    // may still be on it.
    bool FirstPictureAtStart = false;
    // The watermark fields and font when the recording starts: whether each watermark is drawn
    // and the image are fixed by these.
    TWatermarkSettings Watermark;
    // Where the alignments, margins, text and font come from at each frame, so that the
    // settings dialog reaches a running recording; empty: Watermark, unchanged. Called on the
    // encoder's thread.
    std::function<TWatermarkSettings()> WatermarkSource;
    // The text watermark's measurement cache, reset at the start; null: the recording's own.
    TTextExtent* TextWatermarkExtent = nullptr;
    QString StoreDir;       // the frame log switch file is looked for here
    QString OutputFileName; // the file to write
    QString LibAVDir;
};

// A request of `mode` made from the settings as they stand now; the watermarks follow the
// settings while the recording runs (WatermarkSnapshot) and share the program's measurement
// cache. What the settings do not hold stays for the caller to set: the rectangles, the
// camera's picture size and the output file. Reads both records, writes neither. UI thread.
TRecordingRequest BuildRecordingRequest(TRecordMode mode, const TOptions& options,
                                        TRuntimeValues& runtime);

// The second sound input that a recording of `request` records: empty when none.
QString SecondAudioInput(const TRecordingRequest& request);

// Whether a recording of `request` that has started runs without its image watermark although
// the image file exists: `loaded` (the job's WatermarkBmp) is null because the file does not
// decode. The recording goes on; its owner tells the user. Owner thread, after the start.
bool WatermarkImageUnreadable(const TRecordingRequest& request, const QImage& loaded);
// What the program's window shows then.
QString WatermarkImageUnreadableText(const QString& imageFile);
