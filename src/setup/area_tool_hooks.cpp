/*
 * Keeps one shared set of hooks, created on first call.
 */
#include "setup/area_tool_hooks.h"

TAreaTools& AreaTools() {
    static TAreaTools tools;
    return tools;
}
