#pragma once

#include <QString>
#include <QStringList>

// Where the watermark picture dialog opens for the path in the edit: its folder when that
// exists, and its file name as the proposal when the file itself exists (else both empty).
struct TPictureDialogStart {
    QString Directory;
    QString FileName;
};
TPictureDialogStart PictureDialogStart(const QString& path);

// The picture dialog's filters: bitmaps first under `bitmapsText` (the translated head), then
// PNG and JPEG, which a recording draws as well. File names are case-sensitive here, so each
// pattern is given in both cases.
QStringList PictureFilters(const QString& bitmapsText);
