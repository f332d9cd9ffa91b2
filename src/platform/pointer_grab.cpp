/*
 * Calls the pointer-grab factory held by the services currently in use.
 */
#include "platform/pointer_grab.h"

#include "platform/platform_services.h"

std::unique_ptr<IPointerGrab> CreatePointerGrab() {
    return PlatformServices().PointerGrab();
}
