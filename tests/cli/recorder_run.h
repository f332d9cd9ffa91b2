#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>

// What one run of marowen-record left.
struct TRun {
    bool Finished = false; // ended by itself within the time
    int ExitCode = -1;
    QString Out;
    QString Err;
};

// Runs marowen-record (MAROWEN_RECORD_EXE) with a private settings folder and `extraEnv`
// ("NAME=VALUE") over this process's environment; `during` is called every 100 ms while it runs
// with the standard error so far. A run still going after `timeoutMs` is killed (not Finished).
TRun RunRecorder(const QStringList& args, const QString& configDir,
                 const std::function<void(QProcess&, const QString& err)>& during = {},
                 int timeoutMs = 30000, const QStringList& extraEnv = {});
