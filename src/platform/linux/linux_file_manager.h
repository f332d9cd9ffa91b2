#pragma once

#include "platform/file_manager.h"

// The FileManager1 D-Bus service of the session (ShowItems); without it, or when it fails,
// the file's folder opens with the desktop's program for folders.
class LinuxFileManager : public IFileManager {
public:
    void ShowItem(const QString& file, const QString& folder) override;
};
