#include "platform/file_manager.h"

#include "platform/platform_services.h"

IFileManager& FileManager() {
    return *PlatformServices().FileManager;
}

void ShowInFileManager(const QString& file, const QString& folder) {
    FileManager().ShowItem(file, folder);
}
