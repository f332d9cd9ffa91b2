#pragma once

#include "platform/screen_types.h"

#include <functional>
#include <memory>
#include <optional>

// Questions about the desktop's windows (which one lies at a point, where one is, whether it
// still exists); no pixels. Instances share nothing (an X11 one has a display connection of
// its own), so a recording's encoder thread and the UI thread each use their own.
// Not thread-safe: one thread at a time may use an instance (it may be created on another).
class IWindowQueries {
public:
    virtual ~IWindowQueries() = default;

    // The deepest visible window at a screen point, skipping windows marked by
    // MarkAsOwnOverlay (and their children); on a window manager's frame (title bar, border)
    // the client window inside that frame; the root window where no other window is;
    // NoWindow when the display fails.
    virtual TWindowHandle WindowAtPoint(int x, int y) = 0;
    // The window's rectangle on the screen, border included; false when it is no window.
    virtual bool WindowRect(TWindowHandle window, TScreenRect& rect) = 0;
    // Whether the handle names an existing window (shown or hidden).
    virtual bool IsWindow(TWindowHandle window) = 0;
    // Marks one of the program's own overlay windows so that WindowAtPoint looks through it.
    virtual bool MarkAsOwnOverlay(TWindowHandle window) = 0;
    // The desktop's root window, which WindowAtPoint gives where no other window is; NoWindow
    // where windows have no tree.
    virtual TWindowHandle DesktopWindow() { return NoWindow; }
    // Whether single windows can be recorded on this desktop (a screen cast asks its portal).
    virtual bool OffersWindows() { return true; }
};

using TWindowQueriesFactory = std::function<std::unique_ptr<IWindowQueries>()>;

// The window queries of the platform (or of the factory a test installed,
// platform_services.h); nullptr when no display opens. Any thread.
std::unique_ptr<IWindowQueries> CreateWindowQueries();

// One question each, for callers that ask rarely (the record dialogs, the launch): each opens
// window queries of its own, so nothing stays open between them. Any thread.
// Whether the handle names an existing window.
bool IsExistingWindow(TWindowHandle window);
// The window's rectangle on the screen; nothing when it is no window or cannot be read.
std::optional<TScreenRect> ScreenRectOfWindow(TWindowHandle window);
