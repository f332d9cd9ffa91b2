#pragma once

#include "platform/screen_grabber.h"

#include <QSize>
#include <optional>

// Whether the handle names an existing window. UI thread.
bool IsExistingWindow(TWindowHandle window);
// The window's rectangle on the screen; nothing when it is no window or cannot be read.
// UI thread.
std::optional<TScreenRect> ScreenRectOfWindow(TWindowHandle window);
