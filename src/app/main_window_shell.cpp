#include "app/main_window_shell.h"

#include "app/fm_main.h"
#include "app/tray_menu.h"
#include "setup/hotkey_claims.h"
#include "widgets/message_box.h"
#include "control/fm_msg.h"
#include "control/fm_tool_bar.h"
#include "engine/recording_job.h"
#include "lang/apply_language.h"

#include <QCoreApplication>

void TMainWindowShell::ShowMainWindow() {
    if (!FmMain)
        return;
    FmMain->show();
    FmMain->BringToFront();
}

void TMainWindowShell::MirrorTrayItems(bool resumeEnabled, bool pauseEnabled, bool stopEnabled) {
    if (FmMain && FmMain->Tray)
        FmMain->Tray->MirrorToolBar(resumeEnabled, pauseEnabled, stopEnabled);
}

// The texts stay: the tray menu keeps showing them, and the next full-screen dialog releases
// them again, which does nothing for a key that is not held.
void TMainWindowShell::ReleaseHotkeys() {
    IHotkeyClaims* claims = HotkeyClaims();
    if (!FmMain || !claims)
        return;
    claims->ReleaseHotkey(FmMain->PauseHotkeyStr);
    claims->ReleaseHotkey(FmMain->StopHotkeyStr);
}

// The area frame is not built yet; nothing to hide.
void TMainWindowShell::HideAreaFrame() {}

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
