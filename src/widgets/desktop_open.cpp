/*
 * Opens links and shows files through the desktop, and supplies the texts for when that fails.
 * Both openers hand the platform call a callback that shows the caller's text in a warning box.
 */
#include "widgets/desktop_open.h"

#include "platform/file_manager.h"
#include "widgets/message_box.h"

#include <QDir>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

namespace {

std::function<void()> Teller(QWidget* parent, const QString& text) {
    // The callback may outlive the parent widget; QPointer then yields null, and the box opens
    // without an owner instead of using a dangling pointer.
    return [owner = QPointer<QWidget>(parent), text] {
        ShowMessageBox(owner.data(), QStringLiteral("Marowen"), text, QMessageBox::Warning);
    };
}

} // namespace

void OpenOrSay(QWidget* parent, const QUrl& url, const QString& failureText) {
    OpenWithDesktop(url, Teller(parent, failureText));
}

void ShowItemOrSay(QWidget* parent, const QString& file, const QString& folder,
                   const QString& failureText) {
    ShowInFileManager(file, folder, Teller(parent, failureText));
}

QString NoPlayerText(const QString& file) {
    return QStringLiteral(
               u"没有找到可以播放此文件的程序。请安装视频播放器（例如 VLC 或 mpv）。\n%1")
        .arg(QDir::toNativeSeparators(file));
}

QString NoFileManagerText(const QString& place) {
    return QStringLiteral(u"无法打开文件管理器。位置：\n%1").arg(QDir::toNativeSeparators(place));
}

QString NoBrowserText(const QString& page) {
    return QStringLiteral(u"无法打开网页浏览器。请在浏览器中打开：\n%1").arg(page);
}
