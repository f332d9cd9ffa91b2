/*
 * Decides which address a help link opens: a page named in the state file if it is usable, else
 * the installed manual. Both links go through one check, so a bad entry acts like a missing one.
 */
#include "options/help_pages.h"

#include "options/store_dir.h"

#include <QDir>
#include <QSettings>

namespace {

// The address under `key`, when it is one that can be opened: a web page or a local file.
QUrl ConfiguredPage(const QString& stateFile, const char* key) {
    if (stateFile.isEmpty())
        return {};
    const QSettings state(stateFile, QSettings::IniFormat);
    const QString text = state.value(QLatin1String(key)).toString().trimmed();
    if (text.isEmpty())
        return {};
    const QUrl url(text);
    // A plain path such as /home/u/help.html has no scheme, so it fails here and is taken up by
    // the path test below; an ftp address fails both.
    if (url.isValid() && (url.scheme() == QLatin1String("https") ||
                          url.scheme() == QLatin1String("http") || url.isLocalFile()))
        return url;
    if (QDir::isAbsolutePath(text))
        return QUrl::fromLocalFile(text);
    return {};
}

} // namespace

QString UserStateFile() {
    const QString config = SpecialFolderPath(TSpecialFolder::Config);
    // Without this test the result would be a path straight under the root.
    if (config.isEmpty())
        return {};
    return config + QStringLiteral("/Marowen/7.0.conf");
}

QString HelpPageFile(const QString& programDir) {
    return QDir::cleanPath(programDir + QStringLiteral("../share/marowen/help/index.html"));
}

QUrl HelpPageUrl(const QString& programDir, const QString& stateFile) {
    const QUrl configured = ConfiguredPage(stateFile, kHelpAddressKey);
    return configured.isEmpty() ? QUrl::fromLocalFile(HelpPageFile(programDir)) : configured;
}

QUrl SoundInputHelpUrl(const QString& programDir, const QString& stateFile) {
    const QUrl configured = ConfiguredPage(stateFile, kSoundInputHelpAddressKey);
    if (!configured.isEmpty())
        return configured;
    QUrl local = QUrl::fromLocalFile(HelpPageFile(programDir));
    // Set on the URL, since fromLocalFile would take a # as part of the file name.
    local.setFragment(QStringLiteral("sound"));
    return local;
}
