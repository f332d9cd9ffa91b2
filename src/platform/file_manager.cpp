/*
 * Forwards requests to the platform services' IFileManager, moving `failed` along so that the
 * implementation decides when to run it.
 */
#include "platform/file_manager.h"

#include "platform/platform_services.h"

IFileManager& FileManager() {
    return *PlatformServices().FileManager;
}

void ShowInFileManager(const QString& file, const QString& folder, std::function<void()> failed) {
    FileManager().ShowItem(file, folder, std::move(failed));
}

void OpenWithDesktop(const QUrl& url, std::function<void()> failed) {
    FileManager().Open(url, std::move(failed));
}
