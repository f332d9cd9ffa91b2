/*
 * Fixes the choices of a full-screen recording and, where the program takes keys itself, claims
 * its two hotkeys. The constructor builds the controls, registers the texts and runs the shared
 * creation step, while the rows of the hotkey lists come from outside unless the desktop binds the
 * keys. Each list's change handler moves the other list away from an equal key. Start passes a
 * chain of checks, and any of them can leave the dialog open. A key claimed on the way is given
 * back when a later check fails, so that both keys stay claimed only when the dialog is accepted.
 */
#include "setup/fm_record_screen.h"

#include "setup/hotkey_claims.h"
#include "setup/launch_shell.h"
#include "widgets/message_box.h"
#include "widgets/screen_geometry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

TFmRecordScreen::TFmRecordScreen(QWidget* owner, const TRecordSetup& setup)
    : TFmRecordDialog(owner, QStringLiteral("FmRecordScreen"), setup) {
    // Builds one row, label and list, and hands the label back through the reference. The label
    // sits 3 pixels lower because it is 18 high beside a list of 24: for y = 12 the list spans 12
    // to 36 and the label 15 to 33, which centres it.
    auto makeList = [this](const char* labelName, const char* text, const char* listName, int y,
                           QLabel*& label) {
        label = new QLabel(QString::fromLatin1(text), this);
        label->setObjectName(QString::fromLatin1(labelName));
        label->setGeometry(16, y + 3, 150, 18);
        auto* list = new QComboBox(this);
        list->setObjectName(QString::fromLatin1(listName));
        list->setGeometry(170, y, 152, 24);
        list->setEditable(false);
        list->setMaxVisibleItems(30);
        list->setAccessibleName(QString::fromLatin1(text));
        label->setBuddy(list);
        return list;
    };
    ComboBoxPause = makeList("LabelPause", "Pause/Resume Hotkey:", "ComboBoxPause", 12, LabelPause);
    ComboBoxStop = makeList("LabelStop", "Stop Hotkey:", "ComboBoxStop", 44, LabelStop);
    CheckBoxRecordCursor = new QCheckBox(QStringLiteral("Record Mouse Cursor"), this);
    CheckBoxRecordCursor->setObjectName(QStringLiteral("CheckBoxRecordCursor"));
    CheckBoxRecordCursor->setGeometry(16, 80, 306, 22);
    CheckBoxRecordCursor->setChecked(false);

    // Only the user's choices raise these (activated), never a selection set by the program.
    connect(ComboBoxPause, &QComboBox::activated, this, &TFmRecordScreen::ComboBoxPauseChange);
    connect(ComboBoxStop, &QComboBox::activated, this, &TFmRecordScreen::ComboBoxStopSelect);

    RegisterTexts();
    // Has to run in this constructor's body: FormCreate reaches CreateTarget, which is pure
    // virtual in the base and resolves to this class only once the base constructor has finished.
    FormCreate();
}

TFmRecordScreen::~TFmRecordScreen() {}

void TFmRecordScreen::RegisterTexts() {
    // The applier captures this and replaces the English texts set at construction; every lookup
    // names its English fallback. The message texts are kept in members because they are shown
    // later, outside the applier.
    FTexts.Add(TTextStage::RecordFullScreenDialog, [this](const TTextTable& t) {
        setWindowTitle(
            t.Text(u"MainWindow\\Button\\RecordFullScreen", QStringLiteral("Record Full Screen")));
        LabelPause->setText(t.Text(u"MainWindow\\Button\\RecordFullScreen\\PauseResumeHotkey",
                                   QStringLiteral("Pause/Resume Hotkey:")));
        LabelStop->setText(t.Text(u"MainWindow\\Button\\RecordFullScreen\\StopHotkey",
                                  QStringLiteral("Stop Hotkey:")));
        // The accessible names are taken from the labels after these have their new text, so both
        // stay in the same language.
        ComboBoxPause->setAccessibleName(LabelPause->text());
        ComboBoxStop->setAccessibleName(LabelStop->text());
        CheckBoxRecordCursor->setText(t.Text(u"MainWindow\\Button\\RecordFullScreen\\RecordCursor",
                                             QStringLiteral("Record Mouse Cursor")));
        RegisterHotkeyMsg =
            t.Text(u"MainWindow\\Button\\RecordFullScreen\\RegisteredHotkeyFailed",
                   QStringLiteral("Registered hotkey failed, please re-select the hotkey."));
        BindKeysInDesktopMsg = t.Text(u"MainWindow\\Button\\RecordFullScreen\\BindKeysInDesktop",
                                      BindKeysInDesktopText());
        KeysFromDesktopShortcutsMsg =
            t.Text(u"MainWindow\\Button\\RecordFullScreen\\KeysFromDesktopShortcuts",
                   KeysFromDesktopShortcutsText());
        ApplySharedTexts();
    });
}

QString TFmRecordScreen::BindKeysInDesktopText() {
    return QStringLiteral(
        "This desktop lets no program take global hotkeys, so this recording has none. To "
        "pause/resume and stop it with keys, bind the commands marowen --toggle-pause and "
        "marowen --stop to keys in the desktop's keyboard settings. The tray icon's menu "
        "also pauses and stops the recording.");
}

QString TFmRecordScreen::KeysFromDesktopShortcutsText() {
    return QStringLiteral(
        "The recording's keys are the desktop's: it was offered the actions \"Marowen: "
        "pause/resume recording\" (F1 suggested) and \"Marowen: stop recording\" (F2 "
        "suggested); its dialog or keyboard settings show the keys in force and change them. "
        "The commands marowen --toggle-pause and marowen --stop can be bound to keys too, and "
        "the tray icon's menu also pauses and stops the recording.");
}

// Where the desktop binds the keys, the lists name none and cannot be changed.
void TFmRecordScreen::CreateTarget() {
    if (!FSetup.KeysBoundInDesktop)
        return;
    for (QComboBox* list : {ComboBoxPause, ComboBoxStop}) {
        // The creation step runs again after a declined no-audio prompt; without clearing, each
        // run would add another row.
        list->clear();
        list->addItem(NoHotkeyText());
        list->setEnabled(false);
    }
}

QString TFmRecordScreen::HighResolutionQuestion() {
    return QStringLiteral(
        u"您的屏幕分辨率太高，录制高分辨率视频可能会影响录像速度，建议将屏幕分辨率"
        u"调低到1080P以下，然后再来录制。是否要继续录制全屏幕？");
}

// The user's latest choice wins and the other list gives way. Stop moves one row down and wraps at
// the end: with F1 to F12, choosing F2 for pause while stop is F2 moves stop to F3, and choosing
// F12 while stop is F12 moves it to F1. An empty list is left alone.
void TFmRecordScreen::ComboBoxPauseChange() {
    const int count = ComboBoxStop->count();
    if (count == 0 || ComboBoxPause->currentText() != ComboBoxStop->currentText())
        return;
    const int row = ComboBoxStop->currentIndex();
    ComboBoxStop->setCurrentIndex(row >= count - 1 ? 0 : row + 1);
}

// The mirror of ComboBoxPauseChange, stepping upwards: choosing F3 for stop while pause is F3
// moves pause to F2, and choosing F1 while pause is F1 wraps it to the last row.
void TFmRecordScreen::ComboBoxStopSelect() {
    const int count = ComboBoxPause->count();
    if (count == 0 || ComboBoxPause->currentText() != ComboBoxStop->currentText())
        return;
    const int row = ComboBoxPause->currentIndex();
    ComboBoxPause->setCurrentIndex(row <= 0 ? count - 1 : row - 1);
}

void TFmRecordScreen::ReleaseClaim(const QString& text) const {
    if (FSetup.Hotkeys)
        FSetup.Hotkeys->ReleaseHotkey(text);
}

// Without a claims object every claim fails, so Start then ends in the failure message instead of
// recording without keys.
bool TFmRecordScreen::Claim(const QString& text) const {
    return FSetup.Hotkeys && FSetup.Hotkeys->ClaimHotkey(text);
}

// Declined: the keys go back before the lists are rebuilt; the hotkey lists keep their choice.
void TFmRecordScreen::AudioPromptDeclined() {
    ReleaseClaim(ComboBoxPause->currentText());
    ReleaseClaim(ComboBoxStop->currentText());
}

void TFmRecordScreen::HotkeyClaimFailed() {
    ShowMessageBox(this, QStringLiteral("Marowen"), RegisterHotkeyMsg, QMessageBox::Warning);
    // Refilled only after the message is closed, so the lists show what is free at that moment.
    // Filling tests each key by claiming it, so a key still held by this program would be missing
    // from both lists.
    FillHotkeyCombos(FSetup.Hotkeys, ComboBoxPause, ComboBoxStop);
}

// The order of the steps matters: first the question that needs no cleanup, then the claims, then
// the sound check, whose refusal gives the claims back. Each early return leaves the dialog open.
void TFmRecordScreen::BtnStartClick() {
    // A height of 1080 pixels already asks, 1079 does not. Only Yes goes on; No is the default
    // button.
    if (ScreenPixelRect().height() >= 1080 &&
        AskQuestion(parentWidget(), QStringLiteral("Marowen"), HighResolutionQuestion(),
                    QMessageBox::Yes | QMessageBox::No, QMessageBox::No,
                    QMessageBox::Warning) != QMessageBox::Yes)
        return;

    if (FSetup.KeysBoundInDesktop) {
        if (ILaunchShell* shell = FSetup.Shell) {
            // Emptied because the desktop owns the keys: texts left from an earlier recording
            // would otherwise still count as the hotkeys in force. Nothing is claimed on this
            // path.
            shell->PauseHotkeyStr().clear();
            shell->StopHotkeyStr().clear();
        }
        if (NoAudioCheck())
            accept();
        return;
    }
    // Both texts are copied before any claim, because the failure path refills the lists and
    // changes their current text.
    const QString pause = ComboBoxPause->currentText();
    const QString stop = ComboBoxStop->currentText();
    if (ILaunchShell* shell = FSetup.Shell) {
        shell->PauseHotkeyStr() = pause;
        shell->StopHotkeyStr() = stop;
    }
    if (!Claim(pause)) {
        HotkeyClaimFailed();
        return;
    }
    if (!Claim(stop)) {
        // The first key goes back before the lists are refilled; a claim fails for a key the
        // program itself holds, so the pause key would otherwise vanish from the choices.
        ReleaseClaim(pause);
        HotkeyClaimFailed();
        return;
    }
    // No release is needed on this return: declining the prompt has already called
    // AudioPromptDeclined, which gives back both keys.
    if (!NoAudioCheck())
        return;
    accept();
}
