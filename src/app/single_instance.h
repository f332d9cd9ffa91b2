#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;
class QLockFile;

// What a later copy asks of the running one.
enum class TInstanceRequest {
    Activate,    // bring the main window to the front
    TogglePause, // pause the recording, or resume it while paused
    Stop,        // stop the recording
};

// How a request to the running copy went.
enum class TInstanceAnswer {
    Done,      // the running copy took it
    NoPrimary, // no copy runs
    NoAnswer,  // a copy runs but did not take it in time
};

// One running copy per user and desktop session: a lock file and a local socket, both named
// after `name` (the main window's class name) and the user id, in the user's runtime folder.
// Taking the lock is atomic, so of several copies started together exactly one runs. Later
// copies send the running one a request over the socket: come to the front, or pause/resume
// or stop its recording (for keys bound in the desktop's settings).
// UI thread only, except Send (any thread, blocking).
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

    // For a later copy: sends `request` to the running copy, waiting up to `timeoutMs` for it
    // to listen and acknowledge. NoPrimary at once when nobody holds the lock. Never becomes
    // the running copy itself.
    TInstanceAnswer Send(TInstanceRequest request, int timeoutMs) const;

    QString LockFileName() const { return FLockFileName; }
    QString SocketName() const { return FSocketName; }

Q_SIGNALS:
    // A later copy asked the running one to come to the front.
    void ActivateRequested();
    // A later copy asked to pause or resume the recording.
    void TogglePauseRequested();
    // A later copy asked to stop the recording.
    void StopRequested();

private:
    void AcceptConnection();
    // Whether a copy holds the lock (it may not listen yet).
    bool PrimaryHoldsLock() const;

    QString FLockFileName;
    QString FSocketName;
    std::unique_ptr<QLockFile> FLock;
    QLocalServer* FServer = nullptr;
};
