/*
 * Opens a sound settings program by walking a fixed list and stopping at the first entry that is
 * both found and started. Finding and starting go through two helpers, which prefer the
 * replaceable hooks in one shared starter and otherwise use Qt's own functions. The message box
 * appears only when the whole list has failed.
 */
#include "setup/sound_settings.h"

#include "widgets/message_box.h"

#include <QProcess>
#include <QStandardPaths>

namespace {

TProgramStarter& TestStarter() {
    static TProgramStarter starter;
    return starter;
}

QString FindProgram(const QString& program) {
    // Each hook is tested by itself, so a starter may replace the search and still start programs
    // for real.
    if (TestStarter().FindExecutable)
        return TestStarter().FindExecutable(program);
    return QStandardPaths::findExecutable(program);
}

bool StartProgram(const QString& path, const QStringList& arguments) {
    if (TestStarter().StartDetached)
        return TestStarter().StartDetached(path, arguments);
    return QProcess::startDetached(path, arguments);
}

struct TSoundSettingsProgram {
    const char* Program;
    QStringList Arguments;
};

// In the order tried: the PulseAudio volume control on its "Input Devices" tab, then the sound
// pages of the common desktops.
const QList<TSoundSettingsProgram>& SoundSettingsPrograms() {
    static const QList<TSoundSettingsProgram> programs = {
        {"pavucontrol", {QStringLiteral("--tab=4")}},
        {"gnome-control-center", {QStringLiteral("sound")}},
        {"kcmshell6", {QStringLiteral("kcm_pulseaudio")}},
        {"kcmshell5", {QStringLiteral("kcm_pulseaudio")}},
        {"mate-volume-control", {QStringLiteral("--page=input")}},
    };
    return programs;
}

} // namespace

void SetProgramStarterForTesting(TProgramStarter starter) {
    TestStarter() = std::move(starter);
}

QString NoSoundSettingsText() {
    return QStringLiteral(u"没有找到声音设置程序。请安装 pavucontrol（PulseAudio 音量控制），"
                          u"然后在其“输入设备”页中开启录音设备。");
}

void OpenSoundSettings(QWidget* parent) {
    for (const TSoundSettingsProgram& p : SoundSettingsPrograms()) {
        const QString path = FindProgram(QString::fromLatin1(p.Program));
        // A program that is found but fails to start does not end the search; the next entry is
        // tried.
        if (!path.isEmpty() && StartProgram(path, p.Arguments))
            return;
    }
    ShowMessageBox(parent, QStringLiteral("Marowen"), NoSoundSettingsText(), QMessageBox::Warning);
}
