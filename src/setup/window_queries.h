#pragma once

#include "platform/window_queries.h"

#include <optional>

// Whether the handle names an existing window. UI thread.
bool IsExistingWindow(TWindowHandle window);
// The window's rectangle on the screen; nothing when it is no window or cannot be read.
// UI thread.
std::optional<TScreenRect> ScreenRectOfWindow(TWindowHandle window);
