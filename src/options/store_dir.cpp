/*
 * Chooses the default store folder and tests whether a folder can take recordings, with
 * FileSystem() supplying volumes, free space and special folders.
 */
#include "options/store_dir.h"

#include <QDir>
#include <QTemporaryFile>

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
    // Only the roomiest volume is tried; if its folder cannot be made, the documents folder
    // follows, not the next volume.
    if (!chosen.isEmpty() && (QDir(chosen).exists() || QDir().mkpath(chosen)))
        return chosen;
    return SpecialFolderPath(TSpecialFolder::Documents) + QStringLiteral("/Marowen");
}

QString StoreFolderProblem(const QString& folder) {
    const QString shown = QDir::toNativeSeparators(folder);
    const QString advice = QStringLiteral(u"\n请在“设置”中选择其他存储文件夹。");
    // Emptiness is tested first because QDir takes an empty path as the current directory, which
    // would pass.
    if (folder.isEmpty() || (!QDir(folder).exists() && !QDir().mkpath(folder)))
        return QStringLiteral(u"无法创建存储文件夹：%1").arg(shown) + advice;
    // Creating a real file proves the folder writable; the probe is deleted when it goes out of
    // scope.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".marowen-XXXXXX")));
    if (!probe.open())
        return QStringLiteral(u"存储文件夹不能写入：%1").arg(shown) + advice;
    return {};
}

QString SpecialFolderPath(TSpecialFolder folder) {
    return FileSystem().SpecialFolderPath(folder);
}

int64_t DiskFreeBytes(const QString& path) {
    return FileSystem().DiskFreeBytes(path);
}
