/*
 * Runs the recorder as a child process in turns of roughly 100 ms, gathering its standard error
 * and serving this process's own event queue between them, so that windows of the test keep
 * painting. A failed start or a timeout gives a default TRun: not finished, exit code -1 and no
 * text.
 */
#include "cli/recorder_run.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcessEnvironment>

TRun RunRecorder(const QStringList& args, const QString& configDir,
                 const std::function<void(QProcess&, const QString& err)>& during, int timeoutMs,
                 const QStringList& extraEnv) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", configDir);
    // Only the first '=' divides name and value, so "A=b=c" sets A to "b=c"; camera descriptions
    // rely on this.
    for (const QString& pair : extraEnv)
        env.insert(pair.section('=', 0, 0), pair.section('=', 1));
    p.setProcessEnvironment(env);
    p.start(MAROWEN_RECORD_EXE, args);
    TRun run;
    if (!p.waitForStarted())
        return run;
    QByteArray err;
    QElapsedTimer timer;
    timer.start();
    while (p.state() != QProcess::NotRunning && timer.elapsed() < timeoutMs) {
        p.waitForFinished(100);
        err += p.readAllStandardError();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (during && p.state() != QProcess::NotRunning)
            during(p, QString::fromUtf8(err));
    }
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished();
        return run;
    }
    run.Finished = p.exitStatus() == QProcess::NormalExit;
    run.ExitCode = p.exitCode();
    run.Out = QString::fromUtf8(p.readAllStandardOutput());
    run.Err = QString::fromUtf8(err + p.readAllStandardError());
    return run;
}
