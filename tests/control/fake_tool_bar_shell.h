#pragma once

#include "control/tool_bar_shell.h"

#include <QStringList>

// Records what the toolbar asks of the program around it, in order.
class TFakeToolBarShell : public IToolBarShell {
public:
    QStringList Calls;
    QStringList Errors;
    int Completed = 0;
    // Resume, Pause, Stop of the tray menu as last mirrored.
    bool TrayResume = false;
    bool TrayPause = false;
    bool TrayStop = false;

    void ShowMainWindow() override { Calls.append(QStringLiteral("ShowMainWindow")); }
    void MirrorTrayItems(bool resumeEnabled, bool pauseEnabled, bool stopEnabled) override {
        TrayResume = resumeEnabled;
        TrayPause = pauseEnabled;
        TrayStop = stopEnabled;
    }
    void ReleaseHotkeys() override { Calls.append(QStringLiteral("ReleaseHotkeys")); }
    void HideAreaFrame() override {}
    void PostRecordingCompleted() override {
        ++Completed;
        Calls.append(QStringLiteral("PostRecordingCompleted"));
    }
    void ShowError(const QString& text) override {
        Errors.append(text);
        Calls.append(QStringLiteral("ShowError"));
    }
};
