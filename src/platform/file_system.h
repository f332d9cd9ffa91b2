#pragma once

#include <QList>
#include <QString>
#include <cstdint>

// Folders the program asks the desktop for.
enum class TSpecialFolder {
    Config,    // settings live below it (~/.config)
    Documents, // fallback store folder
    Videos,    // the home volume's store folder lives below it
};

// One mounted volume that may hold the store folder.
struct TVolume {
    QString MountPoint;     // where the volume is mounted, no trailing "/" except for "/"
    QString StoreCandidate; // the folder the program would record into on this volume
};

// Files, folders and volumes. Any thread may call every method.
class IFileSystem {
public:
    virtual ~IFileSystem() = default;

    // Mounted, user-writable, real file systems in mount-point order.
    virtual QList<TVolume> Volumes() const = 0;
    // Bytes available to the user on the volume of `path`: the folder itself when it exists
    // (it may be a mount point), else its nearest existing parent; -1 when the query fails.
    virtual int64_t DiskFreeBytes(const QString& path) const = 0;
    // Whether names inside `folder` (or, when it does not exist, inside its nearest existing
    // parent) are looked up ignoring letter case, as on FAT or SMB volumes.
    virtual bool IgnoresCase(const QString& folder) const {
        (void)folder;
        return false;
    }
    // Empty when the desktop cannot resolve the folder.
    virtual QString SpecialFolderPath(TSpecialFolder folder) const = 0;
    // Folder of the program file, with a trailing "/".
    virtual QString ProgramDir() const = 0;
};

// The platform's implementation, or the one a test installed (platform_services.h).
IFileSystem& FileSystem();
