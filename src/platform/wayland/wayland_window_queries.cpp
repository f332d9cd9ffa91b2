/*
 * Tests the portal's source-type bits; without the window bit the answer is false.
 */
#include "platform/wayland/wayland_window_queries.h"

#include "platform/wayland/portal_screen_cast.h"

bool WaylandWindowQueries::OffersWindows() {
    return TPortalScreenCast::AvailableSourceTypes() & TPortalScreenCast::WindowSource;
}
