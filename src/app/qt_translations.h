#pragma once

// Installs Qt's own Chinese texts (qtbase_zh_CN.qm from Qt's translations folder, Debian's
// qt6-translations-l10n) so that standard buttons and the file, font and colour dialogs speak
// the interface's language. False when the file is missing or unreadable: Qt's English stays.
// UI thread, once the application object exists.
bool InstallQtTranslations();
