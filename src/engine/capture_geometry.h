#pragma once

#include "engine/record_mode.h"
#include "platform/screen_types.h"

#include <QString>
#include <optional>

// Where a recording grabs the screen and where the picture lands in its frames.
struct TCaptureGeometry {
    int CaptureLeft = 0;
    int CaptureTop = 0;
    int CaptureWidth = 0;
    int CaptureHeight = 0;
    int FrameWidth = 0;
    int FrameHeight = 0;
    int DrawLeft = 0;
    int DrawTop = 0;
    int DrawWidth = 0;
    int DrawHeight = 0;
    // The window whose position the capture follows; NoWindow when none.
    TWindowHandle FollowWindowHandle = NoWindow;

    friend bool operator==(const TCaptureGeometry&, const TCaptureGeometry&) = default;
};

// What the geometry is computed from.
struct TCaptureGeometryInput {
    TRecordMode RecordMode = TRecordMode::Area;
    TScreenRect Record; // RecordLeft, RecordTop, RecordWidth, RecordHeight (area)
    // The capture rectangle as the launch left it; window mode keeps it when the window is gone.
    TScreenRect Capture;
    TWindowHandle RecordWindowHandle = NoWindow;
    // The screen rectangle of RecordWindowHandle when it is still a window and could be read.
    std::optional<TScreenRect> RecordWindowRect;
    QString VideoSize = "Auto";
    // The screen (the primary monitor) in root-window pixels.
    int ScreenLeft = 0;
    int ScreenTop = 0;
    int ScreenWidth = 0;
    int ScreenHeight = 0;
    int OutputWidth = 320; // the camera's frame size
    int OutputHeight = 240;
};

// Capture rectangle, frame size and the centred picture rectangle of a recording.
TCaptureGeometry ComputeCaptureGeometry(const TCaptureGeometryInput& input);

// numerator / denominator rounded to the nearest integer, halves to the even neighbour;
// denominator > 0.
int64_t RoundedDivision(int64_t numerator, int64_t denominator);
