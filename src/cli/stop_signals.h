#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGINT, SIGTERM and SIGHUP into a Qt signal on the thread that created it: the
// signal handler only writes a byte into a pipe, which a socket notifier reads. One instance
// per process; the previous handlers come back when it is destroyed. UI thread only.
class TStopSignals : public QObject {
    Q_OBJECT
public:
    explicit TStopSignals(QObject* parent = nullptr);
    ~TStopSignals() override;

Q_SIGNALS:
    // Once per received signal; the argument is the signal number.
    void StopRequested(int signalNumber);

private:
    void ReadPipe();

    QSocketNotifier* FNotifier = nullptr;
};
