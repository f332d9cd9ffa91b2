#pragma once

#include "app/http_get.h"

#include <QString>
#include <QThread>

class QWidget;

// What one update check needs; made on the UI thread before the thread starts.
struct TUpdateCheckConfig {
    QString RequestAddress; // the update address with the computer identifier's query
    QString ReportAddress;  // the installation report's, with the same query; empty: none
    QString DownloadPage;   // opened when the user accepts the update
    QString StateFile;      // per-user state holding the installation marker
    THttpLimits Limits;
};

// Asks the update server once whether a newer version exists and reports the installation
// the first time an answer is valid. Runs on its own thread; the answer reaches the UI thread
// through NewVersionAvailable.
class TCheckForUpdate : public QThread {
    Q_OBJECT
public:
    explicit TCheckForUpdate(const TUpdateCheckConfig& config, QObject* parent = nullptr);
    // Stops the check and waits for its end. UI thread.
    ~TCheckForUpdate() override;

    // Ends a running request at once; nothing is shown afterwards. Any thread.
    void Stop();

Q_SIGNALS:
    // A valid answer announced a newer version. Emitted on the update thread.
    void NewVersionAvailable(const QString& downloadPage);

protected:
    void run() override;

private:
    void Execute();
    // Writes the marker first, then sends the report once per user. Update thread.
    void ReportInstallation();

    TUpdateCheckConfig FConfig;
    THttpGet IdHTTP1;
};

// Asks "Marowen已经升级，您是否要更新？" and on Yes opens `downloadPage` in the browser.
// UI thread.
void AskToUpdate(QWidget* parent, const QString& downloadPage);

// Starts the check described by the settings in the per-user state file; nothing when they
// name no update address. The prompt is raised on `owner`; the check stops when `owner` is
// destroyed or the application quits, and deletes itself when it ends. UI thread.
TCheckForUpdate* StartUpdateCheck(QWidget* owner);
// The same with a ready configuration.
TCheckForUpdate* StartUpdateCheck(QWidget* owner, const TUpdateCheckConfig& config);
