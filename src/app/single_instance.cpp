#include "app/single_instance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>
#include <unistd.h>

namespace {

const QByteArray kActivate = "activate\n";
const QByteArray kDone = "ok\n";
// A request line is short; anything longer is not ours.
constexpr qint64 kMaxRequest = 64;

QString RuntimeFolder() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir;
}

} // namespace

TSingleInstance::TSingleInstance(const QString& name, QObject* parent) : QObject(parent) {
    // The user id keeps users apart even when the folder is shared (/tmp).
    const QString base = RuntimeFolder() + u'/' + name + u'-' + QString::number(::getuid());
    FLockFileName = base + QStringLiteral(".lock");
    FSocketName = base + QStringLiteral(".socket");
}

TSingleInstance::~TSingleInstance() {
    if (FServer)
        FServer->close();
    // FLock unlocks and removes the file when it goes.
}

bool TSingleInstance::TryBecomePrimary() {
    FLock = std::make_unique<QLockFile>(FLockFileName);
    // The running copy may run for days: its lock never goes stale by age, only when its
    // process is gone.
    FLock->setStaleLockTime(0);
    if (!FLock->tryLock(0)) {
        if (FLock->error() == QLockFile::LockFailedError)
            return false;
        FLock.reset();
        return true;
    }
    // We hold the lock, so a socket file left behind is a crashed copy's.
    QLocalServer::removeServer(FSocketName);
    FServer = new QLocalServer(this);
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    connect(FServer, &QLocalServer::newConnection, this, &TSingleInstance::AcceptConnection);
    FServer->listen(FSocketName);
    return true;
}

void TSingleInstance::AcceptConnection() {
    while (QLocalSocket* socket = FServer->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > kMaxRequest)
                    socket->abort();
                return;
            }
            const QByteArray request = socket->readLine(kMaxRequest);
            if (request == kActivate) {
                Q_EMIT ActivateRequested();
                socket->write(kDone);
                socket->flush();
            }
            socket->disconnectFromServer();
        });
    }
}

bool TSingleInstance::AskPrimaryToActivate(int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    // The running copy takes the lock before it listens; when both started together it
    // may not listen yet.
    for (;;) {
        socket.connectToServer(FSocketName);
        if (socket.waitForConnected(int(qMax<qint64>(1, deadline.remainingTime()))))
            break;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    socket.write(kActivate);
    if (!socket.waitForBytesWritten(int(qMax<qint64>(1, deadline.remainingTime()))))
        return false;
    while (!socket.canReadLine()) {
        if (deadline.hasExpired() ||
            !socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            return false;
    }
    return socket.readLine(kMaxRequest) == kDone;
}
