#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;
class QLockFile;

// One running copy per user and desktop session: a lock file and a local socket, both named
// after `name` (the main window's class name) and the user id, in the user's runtime folder.
// Taking the lock is atomic, so of several copies started together exactly one runs.
// UI thread only.
class TSingleInstance : public QObject {
    Q_OBJECT
public:
    explicit TSingleInstance(const QString& name, QObject* parent = nullptr);
    ~TSingleInstance() override;

    // Takes the lock and starts listening for later copies. False when another copy holds
    // the lock. A lock that cannot be made at all (no writable runtime folder) lets this copy
    // run: refusing to start would be worse than a second copy.
    bool TryBecomePrimary();

    // For a later copy: asks the running copy to bring its main window to the front. Waits
    // up to `timeoutMs` for it to listen (it may still be starting) and to acknowledge.
    bool AskPrimaryToActivate(int timeoutMs);

    QString LockFileName() const { return FLockFileName; }
    QString SocketName() const { return FSocketName; }

Q_SIGNALS:
    // A later copy asked the running one to come to the front.
    void ActivateRequested();

private:
    void AcceptConnection();

    QString FLockFileName;
    QString FSocketName;
    std::unique_ptr<QLockFile> FLock;
    QLocalServer* FServer = nullptr;
};
