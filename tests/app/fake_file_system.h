/*
 * Answers file-system queries with fixed paths below the root it is given. The volume and the
 * videos folder are the same directory, so what is saved as a video lands on the one volume.
 */
#pragma once

#include "platform/platform_services.h"

#include <QDir>

// Folders and one volume inside a scratch folder, so that tests never touch the user's.
class TFakeFileSystem : public IFileSystem {
public:
    explicit TFakeFileSystem(const QString& root) : FRoot(root) {
        QDir().mkpath(root + "/volume");
        QDir().mkpath(root + "/config");
    }
    QList<TVolume> Volumes() const override {
        return {{FRoot + "/volume", FRoot + "/volume/Marowen"}};
    }
    // 8 GiB for whatever path is asked; the cast comes first because 1 << 33 would overflow a
    // 32-bit int.
    int64_t DiskFreeBytes(const QString&) const override { return int64_t(1) << 33; }
    QString SpecialFolderPath(TSpecialFolder folder) const override {
        switch (folder) {
        case TSpecialFolder::Config:
            return FRoot + "/config";
        case TSpecialFolder::Documents:
            return FRoot + "/documents";
        case TSpecialFolder::Videos:
            return FRoot + "/volume";
        }
        return {};
    }
    QString ProgramDir() const override { return QStringLiteral("/opt/marowen/"); }

private:
    QString FRoot;
};
