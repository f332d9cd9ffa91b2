#include "platform/file_system.h"

#include "platform/linux/linux_file_system.h"

namespace {
IFileSystem* g_fake = nullptr;
}

IFileSystem& FileSystem() {
    static LinuxFileSystem real;
    return g_fake ? *g_fake : real;
}

void SetFileSystemForTesting(IFileSystem* fake) {
    g_fake = fake;
}
