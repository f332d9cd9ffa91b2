#pragma once

#include <QString>
#include <QUrl>

class QWidget;

// Opening with the desktop's programs, and telling the user when nothing could: a warning
// box owned by `parent` (while it still exists) with the text given. UI thread only.
void OpenOrSay(QWidget* parent, const QUrl& url, const QString& failureText);
void ShowItemOrSay(QWidget* parent, const QString& file, const QString& folder,
                   const QString& failureText);

// The texts of those warnings.
QString NoPlayerText(const QString& file);
QString NoFileManagerText(const QString& place);
QString NoBrowserText(const QString& page);
