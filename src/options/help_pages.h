#pragma once

#include <QString>
#include <QUrl>

// The per-user state file, which also names the pages the program opens: the config folder +
// "/Marowen/7.0.conf"; empty when the config folder is unknown. Any thread.
QString UserStateFile();

// Keys of the state file naming a help page: a web address (http or https) or a local file.
// Missing, empty or anything else: the manual installed with the program.
inline constexpr char kHelpAddressKey[] = "HelpAddress";
inline constexpr char kSoundInputHelpAddressKey[] = "SoundInputHelpAddress";

// The manual installed with the program: ../share/marowen/help/index.html from its folder.
QString HelpPageFile(const QString& programDir);

// What the Help item opens: the state file's help address when one is set, else the manual.
// Any thread.
QUrl HelpPageUrl(const QString& programDir, const QString& stateFile);
// What the sound input hint's link opens: its own address from the state file when one is set,
// else the manual's part about sound input. Any thread.
QUrl SoundInputHelpUrl(const QString& programDir, const QString& stateFile);
