/*
 * Opens targets by spawning xdg-open and shows files through a D-Bus call, falling back to opening
 * the folder. Neither path waits: a timer polls the spawned process and a watcher receives the
 * D-Bus reply, so both need the running event loop. The failure callback travels along each path,
 * including the fallback from ShowItem to Open.
 */
#include "platform/linux/linux_file_manager.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {

void Report(const std::function<void()>& failed) {
    // The zero timer runs the callback from the event loop, after the caller has returned.
    if (failed)
        QTimer::singleShot(0, QCoreApplication::instance(), failed);
}

// Reaps the opener without blocking; reports a failure if it ends badly within its answer
// time, and keeps reaping after that so that no zombie stays behind.
void WatchOpener(pid_t pid, std::function<void()> failed) {
    // Owned by the application, so polling goes on after Open returns.
    auto* timer = new QTimer(QCoreApplication::instance());
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(timer, &QTimer::timeout, timer, [timer, clock, pid, failed] {
        int status = 0;
        const pid_t ended = waitpid(pid, &status, WNOHANG);
        const bool answering =
            clock->elapsed() < std::chrono::milliseconds(LinuxFileManager::AnswerTime).count();
        // Zero means the process still runs. After the answer time it is polled every 2 seconds
        // instead of every 100 ms, since only reaping is left to do.
        if (ended == 0) {
            if (!answering)
                timer->setInterval(2000);
            return;
        }
        // Exit status 3 after one second calls `failed`; the same status after 11 seconds does
        // not, because it may belong to a program run in the foreground. A waitpid error (-1) just
        // ends the polling.
        if (ended == pid && answering && !(WIFEXITED(status) && WEXITSTATUS(status) == 0) && failed)
            failed();
        // Deferred because this runs inside the timer's own signal.
        timer->deleteLater();
    });
    timer->start(100);
}

} // namespace

void LinuxFileManager::Open(const QUrl& url, std::function<void()> failed) {
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty() || !url.isValid() || url.isEmpty()) {
        Report(failed);
        return;
    }
    const QByteArray path = QFile::encodeName(opener);
    // A local file goes as a plain path in the file system's encoding, anything else as a
    // percent-encoded URL.
    const QByteArray target = url.isLocalFile() ? QFile::encodeName(url.toLocalFile())
                                                : url.toString(QUrl::FullyEncoded).toUtf8();
    char name[] = "xdg-open";
    char* argv[] = {name, const_cast<char*>(target.constData()), nullptr};
    pid_t pid = -1;
    // Returns an error number when the start fails; a failure of the opener itself shows up later
    // as its exit status.
    if (posix_spawn(&pid, path.constData(), nullptr, nullptr, argv, environ) != 0) {
        Report(failed);
        return;
    }
    WatchOpener(pid, std::move(failed));
}

void LinuxFileManager::ShowItem(const QString& file, const QString& folder,
                                std::function<void()> failed) {
    const QFileInfo info(file);
    // A folder or a missing path given as `file` also lands here, and `folder` opens instead.
    if (file.isEmpty() || !info.isFile()) {
        if (folder.isEmpty())
            Report(failed);
        else
            Open(QUrl::fromLocalFile(folder), std::move(failed));
        return;
    }
    const QString fileFolder = info.absolutePath();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        Open(QUrl::fromLocalFile(fileFolder), std::move(failed));
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes a list of URIs and a startup id, which stays empty here.
    call << QStringList{QUrl::fromLocalFile(info.absoluteFilePath()).toString()} << QString();
    // Asynchronous: a slow or missing file manager must not freeze the window.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    // The callback uses `this`, so the file manager must outlive the pending call. The watcher is
    // the connection's context and deletes itself once answered.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [this, fileFolder, failed](QDBusPendingCallWatcher* w) {
                         if (w->isError())
                             Open(QUrl::fromLocalFile(fileFolder), failed);
                         w->deleteLater();
                     });
}
