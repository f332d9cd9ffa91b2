/*
 * Checks by a table how SessionTypeFrom chooses between Wayland and X11; both values are passed as
 * arguments, so the test run's own environment plays no part.
 */
#include "platform/session_type.h"

#include <gtest/gtest.h>

// The screen source follows the session's own variables, whatever Qt's platform is.

TEST(SessionType, ChosenBySessionTypeThenWaylandDisplay) {
    struct TCase {
        const char* XdgSessionType;
        const char* WaylandDisplay;
        TSessionType Expected;
    };
    // The rows show that letter case and a trailing blank do not count, that "x11" outweighs a
    // Wayland display, and that a display name of one blank counts as none.
    const TCase cases[] = {
        {"wayland", "", TSessionType::Wayland},
        {"Wayland ", "", TSessionType::Wayland},
        {"wayland", "wayland-0", TSessionType::Wayland},
        {"x11", "wayland-0", TSessionType::X11}, // an X11 session that runs a nested compositor
        {"x11", "", TSessionType::X11},
        {"tty", "wayland-1", TSessionType::Wayland},
        {"", "wayland-1", TSessionType::Wayland},
        {"", " ", TSessionType::X11},
        {"", "", TSessionType::X11},
        {"tty", "", TSessionType::X11},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "XDG_SESSION_TYPE='" << c.XdgSessionType
                                        << "' WAYLAND_DISPLAY='" << c.WaylandDisplay << "'");
        EXPECT_EQ(SessionTypeFrom(c.XdgSessionType, c.WaylandDisplay), c.Expected);
    }
}
