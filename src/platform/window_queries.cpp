/*
 * Answers one-off window questions: each call creates window queries, asks once and drops them on
 * return. Handles of zero or below are turned away before anything is created, and missing queries
 * count as no window.
 */
#include "platform/window_queries.h"

#include "platform/platform_services.h"

std::unique_ptr<IWindowQueries> CreateWindowQueries() {
    return PlatformServices().WindowQueries();
}

bool IsExistingWindow(TWindowHandle window) {
    if (window <= 0)
        return false;
    const std::unique_ptr<IWindowQueries> queries = CreateWindowQueries();
    return queries && queries->IsWindow(window);
}

std::optional<TScreenRect> ScreenRectOfWindow(TWindowHandle window) {
    if (window <= 0)
        return std::nullopt;
    TScreenRect rect;
    const std::unique_ptr<IWindowQueries> queries = CreateWindowQueries();
    if (!queries || !queries->WindowRect(window, rect))
        return std::nullopt;
    return rect;
}
