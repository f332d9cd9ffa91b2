#pragma once

#include "platform/screen_grabber.h"

#include <QPoint>
#include <QRect>

// The boundary between the screen's pixels, in which areas, windows and recordings are
// measured, and Qt's window coordinates, which a scaled desktop (QT_SCALE_FACTOR, 200 %)
// divides by the screen's device pixel ratio. Qt keeps each screen's top-left in pixels and
// scales only the distances from it. UI thread.

// The window coordinates of a point or rectangle given in screen pixels.
QPoint WindowPointFromPixels(const QPoint& pixels);
QRect WindowRectFromPixels(const QRect& pixels);
// The screen pixels of a point or rectangle given in window coordinates.
QPoint PixelPointFromWindow(const QPoint& window);
QRect PixelRectFromWindow(const QRect& window);

// "The screen" (the primary monitor, PrimaryScreenRect) in screen pixels; Qt's primary screen
// when no display answers (as on the offscreen platform).
QRect ScreenPixelRect();
// The monitor, in screen pixels, that holds the largest part of a rectangle given in screen
// pixels; "the screen" when none holds any of it.
QRect MonitorPixelRectFor(const QRect& pixels);
// The same screen in window coordinates, for placing, snapping and clamping windows.
QRect ScreenWindowRect();
