#pragma once

#include "platform/screen_types.h"

#include <QRect>
#include <functional>

class TFmRecordAreaTip;
class TFmRecordWindowTip;

// The area frame and the selection tools as the area and window dialogs use them. The program
// fills these at start-up (area_tool_wiring.h); an empty hook means the tool is missing: its button
// is disabled and frame steps are skipped. Coordinates are the frame window's own (the recorded
// rectangle grown by 2 pixels on every side). UI thread only.
struct TAreaTools {
    // Places the frame at `frame` and shapes it into its ring; visibility is unchanged.
    std::function<void(const QRect& frame)> PlaceFrame;
    std::function<void()> ShowFrame;
    std::function<void()> HideFrame;
    // Moves the frame's top-left corner.
    std::function<void(int left, int top)> MoveFrameTopLeft;
    // Resizes the frame and shapes it again.
    std::function<void(int width, int height)> ResizeFrame;
    // Places the frame around a window by the frame's geometry rule and shows it; false (frame
    // untouched) when the window or its rectangle cannot be read.
    std::function<bool(TWindowHandle window)> ShowFrameAroundWindow;
    // True while the user drags the frame (its moves then write into the spin edits).
    std::function<bool()> FrameIsDragging;
    // The area selection: ends by writing the rectangle into the dialog's four spin edits.
    std::function<void(TFmRecordAreaTip& dialog)> SelectArea;
    // The window picking: ends with RecordWindowHandle, the dialog's edit and the settings file.
    std::function<void(TFmRecordWindowTip& dialog)> PickWindow;
};
