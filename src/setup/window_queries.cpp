#include "setup/window_queries.h"

// The dialogs ask rarely: each question opens its own display connection, so nothing stays
// open between them and window queries that a test installed are the ones asked.

bool IsExistingWindow(TWindowHandle window) {
    if (window <= 0)
        return false;
    const std::unique_ptr<IWindowQueries> q = CreateWindowQueries();
    return q && q->IsWindow(window);
}

std::optional<TScreenRect> ScreenRectOfWindow(TWindowHandle window) {
    if (window <= 0)
        return std::nullopt;
    TScreenRect rect;
    const std::unique_ptr<IWindowQueries> q = CreateWindowQueries();
    if (!q || !q->WindowRect(window, rect))
        return std::nullopt;
    return rect;
}
