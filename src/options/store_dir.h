#pragma once

#include "platform/file_system.h"

#include <QString>
#include <cstdint>

// The store folder on the volume with the most free space (ties to the earlier volume; a
// volume reporting 0 or failing is never chosen), created with its parents. When none can be
// used or created: the documents folder + "/Marowen", not created. UI thread.
QString DefaultStoreDir();

// The desktop's special folder; empty when it cannot be resolved. Any thread.
QString SpecialFolderPath(TSpecialFolder folder);

// Why recordings cannot be stored in `folder`, in the interface's words; empty when they can.
// A missing folder (removed since it was chosen) is created first; a folder counts as usable
// when a file can be created in it. UI thread.
QString StoreFolderProblem(const QString& folder);

// Bytes available to the user on the volume of `path`: the folder itself when it exists, else
// its nearest existing parent; -1 on failure. Any thread.
int64_t DiskFreeBytes(const QString& path);
