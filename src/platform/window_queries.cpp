#include "platform/window_queries.h"

#include "platform/platform_services.h"

std::unique_ptr<IWindowQueries> CreateWindowQueries() {
    return PlatformServices().WindowQueries();
}
