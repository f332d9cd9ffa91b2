#pragma once

#include "platform/window_queries.h"
#include "platform/x11/x11_error_trap.h"

#include <X11/Xlib.h>
#include <memory>

// The window tree of the X display over a display connection of its own (never the toolkit's
// and never a grabber's), so that it follows the thread rule of IWindowQueries alone: one
// thread at a time per instance. Overlay marks are window properties on the server, so every
// instance (and every process) sees the marks that any instance set.
class X11WindowQueries : public IWindowQueries {
public:
    // Opens the display named by DISPLAY.
    X11WindowQueries();
    ~X11WindowQueries() override;
    X11WindowQueries(const X11WindowQueries&) = delete;
    X11WindowQueries& operator=(const X11WindowQueries&) = delete;

    bool IsOpen() const { return FDisplay != nullptr; }

    TWindowHandle WindowAtPoint(int x, int y) override;
    bool WindowRect(TWindowHandle window, TScreenRect& rect) override;
    bool IsWindow(TWindowHandle window) override;
    bool MarkAsOwnOverlay(TWindowHandle window) override;
    TWindowHandle DesktopWindow() override { return FDisplay ? TWindowHandle(FRoot) : NoWindow; }

    // Name of the property that marks the program's overlay windows.
    static constexpr const char* OverlayPropertyName = "_MAROWEN_OVERLAY";

private:
    bool IsOverlayOrInputOnly(Window window);
    bool ContainsPoint(Window window, const XWindowAttributes& attributes, int x, int y);
    // The topmost acceptable child of `parent` at (x, y) in parent coordinates, looking only
    // below `above` in the stacking order (or at all children when `above` is None).
    Window ChildBelow(Window parent, Window above, int x, int y);
    static bool ToXWindow(TWindowHandle handle, Window& window);
    bool HasProperty(Window window, Atom property);
    // The viewable window carrying WM_STATE inside a window manager's frame; None when none.
    Window ClientInside(Window frame);

    Display* FDisplay = nullptr;
    std::unique_ptr<X11ErrorTrap> FTrap;
    Window FRoot = 0;
    Atom FOverlayAtom = 0;
    Atom FWmStateAtom = 0;
    bool FHasShape = false;
};
