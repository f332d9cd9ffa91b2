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
const QByteArray kTogglePause = "toggle-pause\n";
const QByteArray kStop = "stop\n";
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
            const bool known = request == kActivate || request == kTogglePause || request == kStop;
            if (known) {
                // Acknowledged first: the handlers may open a modal window.
                socket->write(kDone);
                socket->flush();
            }
            if (request == kActivate)
                Q_EMIT ActivateRequested();
            else if (request == kTogglePause)
                Q_EMIT TogglePauseRequested();
            else if (request == kStop)
                Q_EMIT StopRequested();
            socket->disconnectFromServer();
        });
    }
}

bool TSingleInstance::AskPrimaryToActivate(int timeoutMs) {
    return Send(TInstanceRequest::Activate, timeoutMs) == TInstanceAnswer::Done;
}

bool TSingleInstance::PrimaryHoldsLock() const {
    QLockFile probe(FLockFileName);
    probe.setStaleLockTime(0);
    if (probe.tryLock(0)) {
        probe.unlock();
        return false;
    }
    return probe.error() == QLockFile::LockFailedError;
}

TInstanceAnswer TSingleInstance::Send(TInstanceRequest request, int timeoutMs) const {
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    // The running copy takes the lock before it listens; when both started together it
    // may not listen yet.
    for (;;) {
        socket.connectToServer(FSocketName);
        if (socket.waitForConnected(int(qMax<qint64>(1, deadline.remainingTime()))))
            break;
        // An activation comes from a copy that lost the race for the lock: the winner
        // will listen. A command asks nothing of a copy that does not run.
        if (request != TInstanceRequest::Activate && !PrimaryHoldsLock())
            return TInstanceAnswer::NoPrimary;
        if (deadline.hasExpired())
            return TInstanceAnswer::NoAnswer;
        QThread::msleep(50);
    }
    const QByteArray line = request == TInstanceRequest::TogglePause ? kTogglePause
                            : request == TInstanceRequest::Stop      ? kStop
                                                                     : kActivate;
    socket.write(line);
    if (!socket.waitForBytesWritten(int(qMax<qint64>(1, deadline.remainingTime()))))
        return TInstanceAnswer::NoAnswer;
    while (!socket.canReadLine()) {
        if (deadline.hasExpired() ||
            !socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            return TInstanceAnswer::NoAnswer;
    }
    return socket.readLine(kMaxRequest) == kDone ? TInstanceAnswer::Done
                                                 : TInstanceAnswer::NoAnswer;
}
