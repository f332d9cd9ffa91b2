#pragma once

#include "platform/file_manager.h"

#include <QCoreApplication>
#include <QList>
#include <QStringList>
#include <QTimer>
#include <QUrl>

// Stands in for the desktop's programs: records what would have been opened or shown, and
// answers as a desktop without such programs when Fails is set (later, as the real one does).
class TFakeDesktop : public IFileManager {
public:
    QList<QUrl> Opened;
    QStringList Shown; // "file|folder"
    bool Fails = false;

    void Open(const QUrl& url, std::function<void()> failed) override {
        Opened.append(url);
        Answer(failed);
    }
    void ShowItem(const QString& file, const QString& folder,
                  std::function<void()> failed) override {
        Shown.append(file + u'|' + folder);
        Answer(failed);
    }

private:
    void Answer(const std::function<void()>& failed) const {
        if (Fails && failed)
            QTimer::singleShot(0, QCoreApplication::instance(), failed);
    }
};
