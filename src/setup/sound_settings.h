#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

// How programs are found and started; tests replace it. Programs get argument lists, never a
// shell command line.
struct TProgramStarter {
    // The full path of a program on the PATH; empty when it is not installed.
    std::function<QString(const QString& program)> FindExecutable;
    // Starts it without waiting; false when it cannot start.
    std::function<bool(const QString& path, const QStringList& arguments)> StartDetached;
};

// UI thread. An empty starter restores the real one.
void SetProgramStarterForTesting(TProgramStarter starter);

// Opens the sound settings on the recording inputs: pavucontrol on its input-devices tab when
// installed, else the desktop's sound settings, else a message saying what to install (owned
// by `parent`). Returns at once. UI thread only.
void OpenSoundSettings(QWidget* parent);

// The text shown when no sound settings program is installed.
QString NoSoundSettingsText();
