/*
 * Reads the update settings from an INI file over the built-in defaults and keeps the computer
 * identifier in such a file too. An empty file name means there is no file: the defaults or a
 * fresh identifier are returned and nothing is written.
 */
#include "app/update_settings.h"

#include "options/help_pages.h"

#include <QSettings>
#include <QUuid>

TUpdateSettings DefaultUpdateSettings() {
    TUpdateSettings s;
    // No update server is configured in this build, so nothing is contacted unless the user
    // names one.
    s.UpdateAddress = QString();
    s.ReportAddress = QString();
    s.DownloadPage = QString(); // nothing to open: no question either
    s.QueryParameter = QStringLiteral("id");
    return s;
}

QString UpdateStateFile() {
    return UserStateFile();
}

TUpdateSettings ReadUpdateSettings(const QString& stateFile) {
    TUpdateSettings s = DefaultUpdateSettings();
    if (stateFile.isEmpty())
        return s;
    const QSettings state(stateFile, QSettings::IniFormat);
    auto read = [&state](const char* key, QString& value) {
        // The current value is the fallback, so a missing key keeps the default. A key that is
        // present but empty replaces it: the query parameter then becomes empty, not "id".
        value = state.value(QLatin1String(key), value).toString().trimmed();
    };
    read(kUpdateAddressKey, s.UpdateAddress);
    read(kReportAddressKey, s.ReportAddress);
    read(kDownloadPageKey, s.DownloadPage);
    read(kQueryParameterKey, s.QueryParameter);
    return s;
}

QString ComputerIdentifier(const QString& stateFile) {
    const QString fresh = QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (stateFile.isEmpty())
        return fresh;
    QSettings state(stateFile, QSettings::IniFormat);
    const QString kept = state.value(QLatin1String(kComputerIdKey)).toString();
    // An empty entry counts as missing and is replaced.
    if (!kept.isEmpty())
        return kept;
    state.setValue(QLatin1String(kComputerIdKey), fresh);
    // Written out now, so that a later read of the file finds the same identifier.
    state.sync();
    return fresh;
}
