#pragma once

#include "platform/file_system.h"

#include <QStringList>

// Volumes from /proc/self/mountinfo, free space from statvfs, folders from XDG.
class LinuxFileSystem : public IFileSystem {
public:
    QList<TVolume> Volumes() const override;
    int64_t DiskFreeBytes(const QString& path) const override;
    bool IgnoresCase(const QString& folder) const override;
    QString SpecialFolderPath(TSpecialFolder folder) const override;
    QString ProgramDir() const override;

    // One line of mountinfo reduced to what the volume list needs.
    struct TMountEntry {
        QString MountPoint;
        QString FsType;
        QString Source;
    };
    // Parses mountinfo text (see proc(5)); octal escapes such as "\040" are decoded.
    static QList<TMountEntry> ParseMountInfo(const QByteArray& text);
    // Whether a mount is a real file system that can hold recordings.
    static bool IsRealFileSystem(const TMountEntry& entry);
    // The volume list for the given mounts: real, existing, writable folders, one entry per
    // device, sorted by mount point. `home` and `videos` decide the home volume's candidate.
    static QList<TVolume> VolumesFrom(const QList<TMountEntry>& mounts, const QString& home,
                                      const QString& videos);
    // The folder whose volume DiskFreeBytes measures: `path` itself when it is an existing
    // folder, else its nearest existing parent; empty for an empty path.
    static QString FolderToMeasure(const QString& path);
};
