#pragma once

#include "setup/fm_record_dialog.h"

class QCheckBox;

// The full-screen dialog: the pause/resume and stop hotkeys of the recording and whether the
// mouse cursor is recorded. The launch fills the hotkey lists before showing it; Start claims
// both keys, which stay claimed for the recording. UI thread only.
class TFmRecordScreen : public TFmRecordDialog {
    Q_OBJECT
public:
    TFmRecordScreen(QWidget* owner, const TRecordSetup& setup);
    ~TFmRecordScreen() override;

    QLabel* LabelPause;
    QComboBox* ComboBoxPause;
    QLabel* LabelStop;
    QComboBox* ComboBoxStop;
    QCheckBox* CheckBoxRecordCursor;

    QString RegisterHotkeyMsg =
        QStringLiteral("Registered hotkey failed, please re-select the hotkey.");
    // How to bind the recording's commands to keys where the desktop binds them.
    QString BindKeysInDesktopMsg = BindKeysInDesktopText();
    // The same where the desktop's shortcut service took the recording's actions.
    QString KeysFromDesktopShortcutsMsg = KeysFromDesktopShortcutsText();

    static QString BindKeysInDesktopText();
    static QString KeysFromDesktopShortcutsText();

    // The question asked before recording a screen of 1080 or more lines.
    static QString HighResolutionQuestion();

protected:
    void CreateTarget() override;
    void BtnStartClick() override;
    void AudioPromptDeclined() override;

private:
    void ComboBoxPauseChange();
    void ComboBoxStopSelect();
    // A key could not be claimed: the message, then both lists offer the keys free now.
    void HotkeyClaimFailed();
    bool Claim(const QString& text) const;
    void ReleaseClaim(const QString& text) const;
    void RegisterTexts();
};
