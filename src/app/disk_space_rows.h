#pragma once

#include "platform/file_system.h"

#include <QList>
#include <QString>
#include <cstdint>

// Below this many free bytes in the store folder's volume the user is warned.
inline constexpr int64_t kLowDiskSpaceBytes = 500000000;

// Whole megabytes of a byte count, rounded toward zero (-1, a failed query, gives 0).
int64_t Megabytes(int64_t bytes);

// The warning shown before a recording when the store folder is low on space.
QString LowDiskSpaceText(int64_t freeBytes);

// Whether two paths name the same folder: equal once cleaned, or differing only in letter
// case where the file system holding the differing name ignores case. Any thread.
bool SameFolder(const QString& a, const QString& b);

// One row of the folder list: the folder and its free space as shown.
struct TDiskSpaceRow {
    QString Folder;
    QString FreeText; // "<megabytes> MB"
};

struct TDiskSpaceRows {
    QList<TDiskSpaceRow> Rows;
    int Selected = -1;
};

// One candidate folder per volume with its free space; the row of `storeDir` is selected,
// and added at the end when no candidate is that folder. Any thread.
TDiskSpaceRows MakeDiskSpaceRows(const QList<TVolume>& volumes, const QString& storeDir);
