#pragma once

#include <QString>

// The kind of desktop session whose screen the program records.
enum class TSessionType { X11, Wayland };

// Chosen by the session, never by Qt's platform (marowen-record runs offscreen): an
// XDG_SESSION_TYPE of "wayland" or "x11" decides; otherwise a WAYLAND_DISPLAY means Wayland.
TSessionType SessionTypeFrom(const QString& xdgSessionType, const QString& waylandDisplay);

// The session of this process's environment. Any thread.
TSessionType CurrentSessionType();
