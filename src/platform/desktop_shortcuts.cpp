/*
 * Runs the platform services' factory; the caller owns the result, which may be null.
 */
#include "platform/desktop_shortcuts.h"

#include "platform/platform_services.h"

std::unique_ptr<IDesktopShortcuts> CreateDesktopShortcuts() {
    return PlatformServices().DesktopShortcuts();
}
