#pragma once

#include "engine/record_mode.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>

// The record border's ring lies this many pixels outside the recorded rectangle, on every side.
inline constexpr int RecordBorderRingWidth = 2;

// Where the toolbar and the record border go for a recording.
struct TRecordPlacement {
    QPoint ToolBar;
    std::optional<QRect> Border; // the border window's rectangle; none: not touched
};

// The placement for a recorded rectangle (area: the area; window: the capture rectangle;
// ignored for full screen and camera) with the toolbar's size and the screen (for an area or
// a window the monitor it lies on, else the primary monitor), all in screen pixels. An area's
// or window's toolbar stays on that screen. Any thread.
TRecordPlacement PlaceRecordWindows(TRecordMode mode, const QRect& rect, QSize toolBar,
                                    const QRect& screen);
