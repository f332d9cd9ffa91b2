#pragma once

#include <QString>

// The desktop's file manager. UI thread only.
class IFileManager {
public:
    virtual ~IFileManager() = default;

    // Shows `file` selected in its folder when it exists, else opens `folder`. Failures are
    // ignored; nothing runs through a shell.
    virtual void ShowItem(const QString& file, const QString& folder) = 0;
};

// The platform's implementation, or the one a test installed (platform_services.h).
IFileManager& FileManager();

// FileManager().ShowItem(file, folder). UI thread only.
void ShowInFileManager(const QString& file, const QString& folder);
