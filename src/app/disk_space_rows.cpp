/*
 * Builds the folder rows that TFmDiskSpace lists and words the low-space warning.
 * MakeDiskSpaceRows asks SameFolder which volume's candidate is the current store folder, and
 * FreeText for the figure beside each folder. No state is kept here between calls.
 */
#include "app/disk_space_rows.h"

#include "options/store_dir.h"

#include <QDir>

int64_t Megabytes(int64_t bytes) {
    return bytes / 1000000;
}

QString LowDiskSpaceText(int64_t freeBytes) {
    return QStringLiteral(u"存放录像的磁盘空间只剩余") + QString::number(Megabytes(freeBytes)) +
           QStringLiteral(u"M，当磁盘空间用完时录像会自动停止，您是否要设置一个新的存储目录？");
}

bool SameFolder(const QString& a, const QString& b) {
    const QString left = QDir::cleanPath(a);
    const QString right = QDir::cleanPath(b);
    if (left == right)
        return true;
    if (left.size() != right.size() || left.compare(right, Qt::CaseInsensitive) != 0)
        return false;
    // The first name that differs is looked up in the folder above it, whose file system
    // decides whether case counts.
    qsizetype differs = 0;
    // Needs no bounds check: the strings have equal length and are not identical, so a differing
    // character comes before the end.
    while (left[differs] == right[differs])
        ++differs;
    // For /media/Disk/a and /media/disk/a the difference is at index 7 and the slash at 6, so
    // /media is asked.
    const qsizetype slash = left.lastIndexOf(u'/', differs);
    const QString parent = slash < 0    ? QStringLiteral(".")
                           : slash == 0 ? QStringLiteral("/")
                                        : left.left(slash);
    return FileSystem().IgnoresCase(parent);
}

namespace {

QString FreeText(const QString& folder) {
    return QString::number(Megabytes(DiskFreeBytes(folder))) + QStringLiteral(" MB");
}

} // namespace

TDiskSpaceRows MakeDiskSpaceRows(const QList<TVolume>& volumes, const QString& storeDir) {
    TDiskSpaceRows list;
    for (const TVolume& volume : volumes) {
        list.Rows.append({volume.StoreCandidate, FreeText(volume.StoreCandidate)});
        if (SameFolder(volume.StoreCandidate, storeDir))
            list.Selected = int(list.Rows.size()) - 1;
    }
    if (list.Selected < 0) {
        list.Rows.append({storeDir, FreeText(storeDir)});
        list.Selected = int(list.Rows.size()) - 1;
    }
    return list;
}
