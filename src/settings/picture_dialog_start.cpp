/*
 * Works out the picture dialog's opening folder, proposed name and filters, looking at the file
 * system at the moment of the call.
 */
#include "settings/picture_dialog_start.h"

#include <QFileInfo>

TPictureDialogStart PictureDialogStart(const QString& path) {
    TPictureDialogStart start;
    if (path.isEmpty())
        return start;
    const QFileInfo file(path);
    // A bare name such as "a.bmp" has the path ".", so the current folder is used.
    if (QFileInfo(file.path()).isDir())
        start.Directory = file.absolutePath();
    if (file.isFile())
        start.FileName = file.fileName();
    return start;
}

QStringList PictureFilters(const QString& bitmapsText) {
    return {bitmapsText + QStringLiteral("(*.bmp *.BMP)"), QStringLiteral("PNG (*.png *.PNG)"),
            QStringLiteral("JPEG (*.jpg *.jpeg *.JPG *.JPEG)")};
}
