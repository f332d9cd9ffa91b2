#include "platform/file_manager.h"

#include "platform/linux/linux_file_manager.h"

namespace {
IFileManager* g_fake = nullptr;
}

IFileManager& FileManager() {
    static LinuxFileManager real;
    return g_fake ? *g_fake : real;
}

void SetFileManagerForTesting(IFileManager* fake) {
    g_fake = fake;
}

void ShowInFileManager(const QString& file, const QString& folder) {
    FileManager().ShowItem(file, folder);
}
