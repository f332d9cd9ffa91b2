#pragma once

#include "platform/desktop_shortcuts.h"

#include <memory>
#include <vector>

class TRecordingSession;

// The recording's actions that the desktop may bind to keys itself (where it offers that:
// Wayland's GlobalShortcuts portal): pause/resume and stop, suggested on F1 and F2 as the
// full-screen dialog suggests them on X11.
std::vector<TDesktopShortcut> RecordingShortcuts();

// Offers the actions to the desktop's shortcuts, their presses commanding `session`; nullptr
// where the desktop binds none. The result lives as long as the keys should work; `session`
// outlives it. UI thread.
std::unique_ptr<IDesktopShortcuts> BindRecordingShortcuts(TRecordingSession& session);
