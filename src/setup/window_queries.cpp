#include "setup/window_queries.h"

namespace {

// One display connection for the dialogs' occasional questions, opened on first use.
IScreenGrabber* Grabber() {
    static std::unique_ptr<IScreenGrabber> grabber = CreateScreenGrabber();
    return grabber.get();
}

} // namespace

bool IsExistingWindow(TWindowHandle window) {
    if (window <= 0)
        return false;
    IScreenGrabber* g = Grabber();
    return g && g->IsWindow(window);
}

std::optional<TScreenRect> ScreenRectOfWindow(TWindowHandle window) {
    TScreenRect rect;
    IScreenGrabber* g = Grabber();
    if (window <= 0 || !g || !g->WindowRect(window, rect))
        return std::nullopt;
    return rect;
}
