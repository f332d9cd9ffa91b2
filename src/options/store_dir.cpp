#include "options/store_dir.h"

#include <QDir>

QString DefaultStoreDir() {
    QString chosen;
    int64_t most = 0; // a volume must report more than nothing to be chosen
    for (const TVolume& volume : FileSystem().Volumes()) {
        const int64_t free = FileSystem().DiskFreeBytes(volume.StoreCandidate);
        if (free > most) {
            most = free;
            chosen = volume.StoreCandidate;
        }
    }
    if (!chosen.isEmpty() && (QDir(chosen).exists() || QDir().mkpath(chosen)))
        return chosen;
    return SpecialFolderPath(TSpecialFolder::Documents) + QStringLiteral("/Marowen");
}

QString SpecialFolderPath(TSpecialFolder folder) {
    return FileSystem().SpecialFolderPath(folder);
}

int64_t DiskFreeBytes(const QString& path) {
    return FileSystem().DiskFreeBytes(path);
}
