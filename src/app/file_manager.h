#pragma once

#include <QString>

// Shows `file` selected in the desktop's file manager when it exists (the FileManager1 D-Bus
// service), else opens `folder`; when the service fails, opens the file's folder. Failures are
// ignored and nothing runs through a shell. UI thread only.
void ShowInFileManager(const QString& file, const QString& folder);
