#pragma once

#include "platform/screen_grabber.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <memory>
#include <thread>

// The start of a screen cast, which waits while the desktop asks the user whether to share the
// screen (GNOME's and KDE's dialogs may stay open for minutes), on a thread of its own, so
// that the UI thread's event loop keeps running meanwhile. Created and destroyed on the UI
// thread; Finished is raised there, once, unless the object goes first.
class TScreenCastOpening : public QObject {
    Q_OBJECT
public:
    // Starts `screen`'s StartCapture(what) at once.
    TScreenCastOpening(std::unique_ptr<IScreenGrabber> screen, const TCaptureStart& what,
                       QObject* parent = nullptr);
    // Cancels a start still waiting and waits for its thread.
    ~TScreenCastOpening() override;

    // The start ends at once, failed (the desktop's question is withdrawn).
    void Cancel();
    // After Finished with success: the opened screen, for the recording.
    std::unique_ptr<IScreenGrabber> TakeScreen() { return std::move(FScreen); }

Q_SIGNALS:
    // The start ended: `error` is empty when the screen is open, else what the user is told.
    void Finished(const QString& error);

private:
    std::unique_ptr<IScreenGrabber> FScreen;
    QString FError; // written by the thread before it posts Finished
    std::atomic<bool> FDone{false};
    std::thread FThread;
};
