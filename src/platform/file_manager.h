#pragma once

#include <QString>
#include <QUrl>
#include <functional>

// The desktop's file manager and its programs for files and web pages. UI thread only.
// Nothing runs through a shell. `failed` runs later, on the UI thread, when nothing could be
// opened or shown; the caller tells the user.
class IFileManager {
public:
    virtual ~IFileManager() = default;

    // Opens a file, a folder or a web page with the desktop's program for it.
    virtual void Open(const QUrl& url, std::function<void()> failed) = 0;
    // Shows `file` selected in its folder when it exists, else opens `folder`.
    virtual void ShowItem(const QString& file, const QString& folder,
                          std::function<void()> failed) = 0;
};

// The platform's implementation, or the one a test installed (platform_services.h).
IFileManager& FileManager();

// FileManager().ShowItem(file, folder, failed). UI thread only.
void ShowInFileManager(const QString& file, const QString& folder,
                       std::function<void()> failed = {});
// FileManager().Open(url, failed). UI thread only.
void OpenWithDesktop(const QUrl& url, std::function<void()> failed = {});
