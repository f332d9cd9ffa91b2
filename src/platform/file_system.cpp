/*
 * Looks up the platform services' file system on each call.
 */
#include "platform/file_system.h"

#include "platform/platform_services.h"

IFileSystem& FileSystem() {
    return *PlatformServices().FileSystem;
}
