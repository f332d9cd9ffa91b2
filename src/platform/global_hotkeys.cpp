/*
 * Runs the platform services' factory; the caller owns the result, which may be null.
 */
#include "platform/global_hotkeys.h"

#include "platform/platform_services.h"

std::unique_ptr<IGlobalHotkeys> CreateGlobalHotkeys() {
    return PlatformServices().GlobalHotkeys();
}
