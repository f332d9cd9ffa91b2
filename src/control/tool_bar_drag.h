#pragma once

#include <QPoint>
#include <QRect>
#include <optional>

// Dragging the toolbar by its panel or its time label. Plain functions: any thread.

// Where the window goes while the cursor moves with the left button held: nothing while the
// cursor stays within 5 pixels of where the drag began in both directions, else the window's
// old position moved by the cursor's offset.
std::optional<QPoint> DragPosition(QPoint oldWindowPos, QPoint oldCursorPos, QPoint cursorPos);

// Where the window lands on release: its top-left corner moved so that the window lies on the
// screen (top and left first; a window reaching the right or bottom edge is put against it).
QPoint SnapOntoScreen(const QRect& window, const QRect& screen);
