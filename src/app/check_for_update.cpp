#include "app/check_for_update.h"

#include "app/update_answer.h"
#include "app/update_settings.h"
#include "widgets/desktop_open.h"
#include "widgets/message_box.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QSettings>
#include <QUrl>
#include <QWidget>

namespace {

// How long exit waits for a stopped check; a cancelled request ends within milliseconds.
constexpr int kExitWaitMs = 1000;

} // namespace

TCheckForUpdate::TCheckForUpdate(const TUpdateCheckConfig& config, QObject* parent)
    : QThread(parent), FConfig(config), IdHTTP1(config.Limits) {}

TCheckForUpdate::~TCheckForUpdate() {
    Stop();
    wait();
}

void TCheckForUpdate::Stop() {
    IdHTTP1.Cancel();
}

void TCheckForUpdate::run() {
    Execute();
}

void TCheckForUpdate::Execute() {
    const std::optional<QByteArray> answer = IdHTTP1.Get(FConfig.RequestAddress);
    if (!answer)
        return;
    const std::optional<QByteArray> token = UpdateToken(*answer);
    if (!token)
        return;
    ReportInstallation();
    // A failed report has nothing to do with the answer already received.
    if (IsNewerVersion(*token) && !IdHTTP1.Cancelled())
        Q_EMIT NewVersionAvailable(FConfig.DownloadPage);
}

void TCheckForUpdate::ReportInstallation() {
    if (FConfig.ReportAddress.isEmpty() || FConfig.StateFile.isEmpty())
        return;
    QSettings state(FConfig.StateFile, QSettings::IniFormat);
    if (state.status() != QSettings::NoError ||
        state.contains(QLatin1String(kInstallationMarkerKey)))
        return;
    // The marker is written first, so that a report is never repeated, even a failed one.
    state.setValue(QLatin1String(kInstallationMarkerKey), 1);
    state.sync();
    if (state.status() != QSettings::NoError)
        return;                         // unmarked, it would be sent at every start
    IdHTTP1.Get(FConfig.ReportAddress); // the answer is not looked at
}

void AskToUpdate(QWidget* parent, const QString& downloadPage) {
    // Only a web page, in the browser. Without one, a Yes would
    // lead nowhere: no question.
    const QUrl page(downloadPage);
    if (!page.isValid() ||
        (page.scheme() != QLatin1String("https") && page.scheme() != QLatin1String("http")))
        return;
    const QMessageBox::StandardButton answer = AskQuestion(
        parent, QStringLiteral("Marowen"), QStringLiteral(u"Marowen已经升级，您是否要更新？"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, QMessageBox::Question);
    if (answer == QMessageBox::Yes)
        OpenOrSay(parent, page, NoBrowserText(page.toString()));
}

TCheckForUpdate* StartUpdateCheck(QWidget* owner) {
    const QString stateFile = UpdateStateFile();
    const TUpdateSettings settings = ReadUpdateSettings(stateFile);
    if (settings.UpdateAddress.isEmpty())
        return nullptr;
    const QString id = ComputerIdentifier(stateFile);
    TUpdateCheckConfig config;
    config.RequestAddress = AddressWithQuery(settings.UpdateAddress, settings.QueryParameter, id);
    if (!settings.ReportAddress.isEmpty())
        config.ReportAddress =
            AddressWithQuery(settings.ReportAddress, settings.QueryParameter, id);
    config.DownloadPage = settings.DownloadPage;
    config.StateFile = stateFile;
    return StartUpdateCheck(owner, config);
}

TCheckForUpdate* StartUpdateCheck(QWidget* owner, const TUpdateCheckConfig& config) {
    InitHttpGet();
    auto* check = new TCheckForUpdate(config);
    QObject::connect(check, &TCheckForUpdate::NewVersionAvailable, owner,
                     [owner](const QString& page) { AskToUpdate(owner, page); });
    QObject::connect(check, &QThread::finished, check, &QObject::deleteLater);
    // The program never waits for the network at exit: the request is cancelled, and a check
    // that still has not ended after a moment is left to the end of the process.
    const auto stop = [guard = QPointer<TCheckForUpdate>(check)] {
        if (!guard)
            return;
        guard->Stop();
        if (guard->wait(QDeadlineTimer(kExitWaitMs)))
            delete guard.data();
    };
    QObject::connect(owner, &QObject::destroyed, check, stop);
    if (QCoreApplication* app = QCoreApplication::instance())
        QObject::connect(app, &QCoreApplication::aboutToQuit, check, stop);
    check->start(QThread::NormalPriority);
    return check;
}
