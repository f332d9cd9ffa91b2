#include "setup/window_queries.h"

// The dialogs ask rarely: each question opens its own display connection, so nothing stays
// open between them and a grabber that a test installed is the one asked.

bool IsExistingWindow(TWindowHandle window) {
    if (window <= 0)
        return false;
    const std::unique_ptr<IScreenGrabber> g = CreateScreenGrabber();
    return g && g->IsWindow(window);
}

std::optional<TScreenRect> ScreenRectOfWindow(TWindowHandle window) {
    if (window <= 0)
        return std::nullopt;
    TScreenRect rect;
    const std::unique_ptr<IScreenGrabber> g = CreateScreenGrabber();
    if (!g || !g->WindowRect(window, rect))
        return std::nullopt;
    return rect;
}
