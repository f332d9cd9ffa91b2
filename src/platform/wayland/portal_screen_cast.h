#pragma once

#include <QSize>
#include <QString>
#include <cstdint>
#include <memory>
#include <mutex>

// One session of the desktop's screen-cast portal (org.freedesktop.portal.ScreenCast over the
// session bus): CreateSession, SelectSources, Start, OpenPipeWireRemote. Each request's
// Response signal is subscribed before the call and received on a thread of the object's own,
// so the calling thread needs no event loop; it blocks while the desktop asks the user.
// The session is closed when the object goes. One thread at a time, except Cancel.
class TPortalScreenCast {
public:
    struct TOptions {
        bool Window = false;  // a window rather than a monitor
        bool Cursor = true;   // the pointer drawn into the pictures, where the portal can
        QString RestoreToken; // from an earlier session; empty: none
    };

    // Source types as the portal numbers them.
    static constexpr uint32_t MonitorSource = 1;
    static constexpr uint32_t WindowSource = 2;

    TPortalScreenCast();
    ~TPortalScreenCast();
    TPortalScreenCast(const TPortalScreenCast&) = delete;
    TPortalScreenCast& operator=(const TPortalScreenCast&) = delete;

    // The source types the portal offers (a mask of the values above); 0 when no portal
    // answers.
    static uint32_t AvailableSourceTypes();

    // Runs the portal's steps up to the PipeWire connection. False with a sentence for the user
    // in `error` when the portal is missing, fails, or the user refuses or cancels.
    bool Open(const TOptions& options, QString& error);
    // Any thread: an Open that runs or follows returns false at once with CancelledText();
    // the desktop's question, if one is open, is withdrawn.
    void Cancel();
    // Ends the portal session (as the destruction does); Open may then run again.
    void Close();

    static QString CancelledText();

    // After a successful Open: the stream's PipeWire node, its size as the portal told it
    // (empty when it did not), the token that lets the next session skip the question (empty
    // when the portal gave none) and the PipeWire connection, which the caller then owns.
    uint32_t Node() const { return FNode; }
    QSize StreamSize() const { return FSize; }
    const QString& RestoreToken() const { return FRestoreToken; }
    int TakePipeWireFd();

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
    // Guards FImpl's replacement and the cancel flag against Cancel on another thread.
    std::mutex FCancelMutex;
    bool FCancelled = false;
    uint32_t FNode = 0;
    QSize FSize;
    QString FRestoreToken;
    int FPipeWireFd = -1;
};
