#include "app/main_window_shell.h"

#include "app/fm_main.h"
#include "control/fm_msg.h"
#include "control/fm_tool_bar.h"
#include "engine/recording_job.h"
#include "lang/apply_language.h"
#include "setup/fm_rect.h"
#include "widgets/message_box.h"

#include <QCoreApplication>

void TMainWindowShell::ShowMainWindow() {
    if (!FmMain)
        return;
    FmMain->show();
    FmMain->BringToFront();
}

// The tray menu is not built yet; its Resume, Pause and Stop items will take these states.
void TMainWindowShell::MirrorTrayItems(bool, bool, bool) {}

// Global hotkeys are not registered yet; nothing to release.
void TMainWindowShell::ReleaseHotkeys() {}

void TMainWindowShell::HideAreaFrame() {
    if (FmRect && FmRect->isVisible())
        FmRect->hide();
}

void TMainWindowShell::PostRecordingCompleted() {
    if (FmMain)
        QCoreApplication::postEvent(FmMain, new QEvent(TFmMain::RegTipEvent));
}

void TMainWindowShell::ShowError(const QString& text) {
    ShowMessageBox(FmMain, QStringLiteral("Marowen"), text, QMessageBox::Warning);
}

void ConnectToolBarToMainWindow() {
    static TMainWindowShell shell;
    FmToolBar->SetShell(&shell);
    FmMain->FrameLogSource = []() -> std::optional<QByteArray> {
        return FmToolBar ? FmToolBar->Job().FrameLog() : std::nullopt;
    };
    FmMain->ShowCompletedWindow = [] {
        TFmMsg completed(FmMain);
        FmMain->BringToFront();
        ApplyLanguage();
        completed.exec();
    };
}
