#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <optional>

// The four record modes as RecordMode stores them.
enum class TRecordTarget { Area = 0, Window = 1, FullScreen = 2, Camera = 3 };

// Where the toolbar and the record border go for a recording.
struct TRecordPlacement {
    QPoint ToolBar;
    std::optional<QRect> Border; // the border window's rectangle; none: not touched
};

// The placement for a target rectangle (area: RecordLeft..; window: the capture rectangle;
// ignored for full screen and camera) with the toolbar's size and the screen (the primary
// monitor), all in screen pixels. Any thread.
TRecordPlacement PlaceRecordWindows(TRecordTarget target, const QRect& rect, QSize toolBar,
                                    const QRect& screen);

// A launch is refused while a recording runs; the main window shows this.
QString RecordingRunsText();
// The window chosen in the window dialog vanished before the recording could start.
QString WindowGoneText();

// One record button's launch: refuses while a recording runs; creates the mode's dialog owned
// by the main window, prepares it, applies the texts, selects the stored audio input and shows
// it; after OK runs the disk-space guard, sets the mode's values and the output file name,
// places the toolbar and the border, hides the main window and presses the toolbar's start.
// The dialog is freed and its reference emptied on every path. UI thread only.
void LaunchRecording(TRecordTarget target);
