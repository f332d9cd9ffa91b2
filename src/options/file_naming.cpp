/*
 * Builds an output path from a clock reading and tries again with a later reading for as long as
 * something on disk already has that name.
 */
#include "options/file_naming.h"

#include <QFileInfo>

namespace {

bool NameTaken(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink(); // a dangling link would still be written through
}

} // namespace

QString MakeOutputFileName(const QString& folder, const QString& extension,
                           const std::function<QDateTime()>& clock) {
    const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
    // Ends only once a name is free, so a clock passed in must move on.
    for (;;) {
        const QDateTime now = clock();
        // Hundredths are two zero-padded digits: 74 ms gives 74 / 10 = 7, written 07.
        const QString name = prefix + now.toString(QStringLiteral("yyyyMMdd-HHmmss")) +
                             QStringLiteral("%1").arg(now.time().msec() / 10, 2, 10, QChar(u'0')) +
                             extension;
        if (!NameTaken(name))
            return name;
    }
}

QString MakeOutputFileName(const QString& folder, const QString& extension) {
    return MakeOutputFileName(folder, extension, [] { return QDateTime::currentDateTime(); });
}
