#pragma once

#include "platform/window_queries.h"

// A Wayland session shows no program the desktop's windows: none is found at a point, none
// is known by its handle. A single window is recorded only through the screen-cast portal's
// own dialog, where the portal offers window sources. One thread at a time, as
// IWindowQueries says.
class WaylandWindowQueries : public IWindowQueries {
public:
    TWindowHandle WindowAtPoint(int, int) override { return NoWindow; }
    bool WindowRect(TWindowHandle, TScreenRect&) override { return false; }
    bool IsWindow(TWindowHandle) override { return false; }
    bool MarkAsOwnOverlay(TWindowHandle) override { return false; }
    // Asks the portal (a round trip on the session bus).
    bool OffersWindows() override;
};
