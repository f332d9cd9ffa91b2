#pragma once

#include "control/tool_bar_shell.h"

// The main window as the recording toolbar's shell: it returns to the front after a
// recording, receives the end of a recording and shows the toolbar's errors. UI thread only.
class TMainWindowShell : public IToolBarShell {
public:
    void ShowMainWindow() override;
    void MirrorTrayItems(bool resumeEnabled, bool pauseEnabled, bool stopEnabled) override;
    void ReleaseHotkeys() override;
    void HideAreaFrame() override;
    void PostRecordingCompleted() override;
    void ShowError(const QString& text) override;
};

// Joins the toolbar to the main window: the shell, the frame log of the ended recording and
// the completion window. Both windows exist. UI thread only.
void ConnectToolBarToMainWindow();
