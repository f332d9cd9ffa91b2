/*
 * Tells the two session kinds apart from environment values, ignoring case and surrounding blanks.
 */
#include "platform/session_type.h"

#include <QtGlobal>

TSessionType SessionTypeFrom(const QString& xdgSessionType, const QString& waylandDisplay) {
    const QString type = xdgSessionType.trimmed().toLower();
    if (type == QLatin1String("wayland"))
        return TSessionType::Wayland;
    if (type == QLatin1String("x11"))
        return TSessionType::X11;
    // Reached for an empty or other type such as "tty"; a blank display name counts as unset.
    return waylandDisplay.trimmed().isEmpty() ? TSessionType::X11 : TSessionType::Wayland;
}

TSessionType CurrentSessionType() {
    return SessionTypeFrom(qEnvironmentVariable("XDG_SESSION_TYPE"),
                           qEnvironmentVariable("WAYLAND_DISPLAY"));
}
