/*
 * Builds the tray icon with its menu and keeps both in step with the recording session. A phase
 * change updates the enabled commands, the icon and the tooltip; a progress report brings new text
 * for the tooltip. Captions come from the language texts, shortcuts from the main window's hotkey
 * strings, and both are kept in fields so that a change of one can be joined with the other again.
 * Clicks are passed on to the session or the main window.
 */
#include "app/tray_menu.h"

#include "app/fm_main.h"
#include "app/hotkey_text.h"
#include "app/program_icon.h"
#include "control/recording_session.h"
#include "lang/public_texts.h"
#include "lang/text_lines.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QSystemTrayIcon>

namespace {

// QMenu shows what follows a tab right-aligned, as a shortcut text that takes no key.
constexpr QChar kShortcutSeparator = u'\t';

// Without a shortcut the tab is left out too. "Pause" with "F1" becomes "Pause", a tab and "F1",
// which ShortcutOf and CaptionOf take apart again.
void SetItemText(QAction* item, const QString& caption, const QString& shortcut) {
    item->setText(shortcut.isEmpty() ? caption : caption + kShortcutSeparator + shortcut);
}

// The shortcut text of a hotkey text: empty for no hotkey.
QString ShortcutTextOf(const QString& hotkeyText) {
    return ShortcutText(HotkeyShortcut(hotkeyText));
}

} // namespace

TTrayMenu::TTrayMenu(TFmMain* main, TRecordingSession& session)
    : QObject(main), FMain(main), FSession(session) {
    PMTray = new QMenu(main);
    MnShowMainWindow = PMTray->addAction(QStringLiteral("Show Main Window"), this,
                                         &TTrayMenu::MnShowMainWindowClick);
    PMTray->addSeparator();
    MnPause = PMTray->addAction(QStringLiteral("Pause"), this, &TTrayMenu::MnPauseClick);
    MnResume = PMTray->addAction(QStringLiteral("Resume"), this, &TTrayMenu::MnResumeClick);
    MnStop = PMTray->addAction(QStringLiteral("Stop"), this, &TTrayMenu::MnStopClick);
    PMTray->addSeparator();
    MnExitProgram =
        PMTray->addAction(QStringLiteral("Exit Program"), this, &TTrayMenu::MnExitProgramClick);
    // Read back from the items so that ShowItemTexts has captions to join even before the language
    // texts replace them.
    FPauseCaption = CaptionOf(MnPause);
    FResumeCaption = CaptionOf(MnResume);
    FStopCaption = CaptionOf(MnStop);
    // The signal below tells of later changes only, so the session's present commands are taken
    // once here.
    ShowCommands();
    connect(&FSession, &TRecordingSession::PhaseChanged, this, [this] {
        ShowCommands();
        ShowRecordingState();
    });
    connect(&FSession, &TRecordingSession::Progress, this,
            [this](const TRecordingProgress& progress) {
                // Kept in a field because a phase change rebuilds the tooltip without bringing a
                // progress text of its own.
                FProgressText = progress.Text;
                ShowRecordingState();
            });
    connect(PMTray, &QMenu::aboutToShow, this, &TTrayMenu::PMTrayPopup);

    // The idle icon matches FIconPhase's initial Ready; ShowRecordingState relies on that when it
    // skips an unchanged icon.
    TrayIcon1 = new QSystemTrayIcon(ProgramIcon(), this);
    TrayIcon1->setToolTip(QStringLiteral("Marowen"));
    // No context menu of the icon's own: every button opens the menu the same way.
    connect(TrayIcon1, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // A double click's first click has opened the menu already.
                if (reason == QSystemTrayIcon::DoubleClick && PMTray->isVisible())
                    return;
                TrayIcon1MouseUp();
            });
    TrayIcon1->show();

    // Comes last because the registered callback uses the menu items and the tray icon, which must
    // exist by then.
    RegisterTexts();
}

TTrayMenu::~TTrayMenu() {
    TrayIcon1->hide();
}

void TTrayMenu::RegisterTexts() {
    AddTextLines(FTexts, TTextStage::TrayMenu,
                 {
                     {u"TrayMenu\\Recording", u"Recording", Into(FRecordingCaption)},
                     {u"TrayMenu\\Paused", u"Paused", Into(FPausedCaption)},
                     {u"TrayMenu\\ShowMainWindow", u"Show Main Window", TextOf(MnShowMainWindow)},
                     {u"TrayMenu\\ExitProgram", u"Exit Program", TextOf(MnExitProgram)},
                 },
                 [this](const TTextTable&) {
                     // The tooltip contains the translated word for the state, so it is rebuilt
                     // when the language changes.
                     ShowRecordingState();
                     // The commands take the shared captions; their shortcuts stay after them.
                     FPauseCaption = PublicTexts.Pause;
                     FResumeCaption = PublicTexts.Resume;
                     FStopCaption = PublicTexts.Stop;
                     // The shortcuts are those read when the menu last opened; they are empty
                     // until then.
                     ShowItemTexts();
                 });
}

void TTrayMenu::ShowItemTexts() {
    // Pause and Resume both show the pause hotkey.
    SetItemText(MnPause, FPauseCaption, FPauseShortcut);
    SetItemText(MnResume, FResumeCaption, FPauseShortcut);
    SetItemText(MnStop, FStopCaption, FStopShortcut);
}

QString TTrayMenu::ShortcutOf(const QAction* item) {
    const QString text = item->text();
    const qsizetype tab = text.indexOf(kShortcutSeparator);
    // Only the first tab separates; an item without one has no shortcut.
    return tab < 0 ? QString() : text.mid(tab + 1);
}

QString TTrayMenu::CaptionOf(const QAction* item) {
    // Gives the whole text when there is no tab.
    return item->text().section(kShortcutSeparator, 0, 0);
}

void TTrayMenu::ShowCommands() {
    const TRecordingCommands& c = FSession.Commands();
    MnResume->setEnabled(c.Resume);
    MnPause->setEnabled(c.Pause);
    MnStop->setEnabled(c.Stop);
}

void TTrayMenu::ShowRecordingState() {
    const TRecordingPhase phase = FSession.Phase();
    const bool running = phase == TRecordingPhase::Recording || phase == TRecordingPhase::Paused;
    // Dropped when no recording runs, so that the next one does not start with the last one's time
    // in its tooltip.
    if (!running)
        FProgressText.clear();
    QString tip = QStringLiteral("Marowen");
    if (running) {
        // With a progress text the result reads "Marowen - Recording", a blank and that text;
        // before the first report it ends after the state.
        tip += QStringLiteral(" - ") +
               (phase == TRecordingPhase::Paused ? FPausedCaption : FRecordingCaption);
        if (!FProgressText.isEmpty())
            tip += u' ' + FProgressText;
    }
    TrayIcon1->setToolTip(tip);
    // All phases but Recording and Paused count as Ready here, so a change among them leaves the
    // icon alone. The comparison also spares painting every icon size again for each progress
    // report.
    const TRecordingPhase shown = running ? phase : TRecordingPhase::Ready;
    if (shown == FIconPhase)
        return;
    FIconPhase = shown;
    TrayIcon1->setIcon(ProgramIcon(!running                           ? TIconState::Idle
                                   : phase == TRecordingPhase::Paused ? TIconState::Paused
                                                                      : TIconState::Recording));
}

void TTrayMenu::TrayIcon1MouseUp() {
    // Unlike exec, popup returns at once, so the tray's signal handler is not held while the menu
    // is open.
    PMTray->popup(QCursor::pos());
}

void TTrayMenu::PMTrayPopup() {
    // Read at each opening, so a hotkey changed since the last one shows without any notice to
    // this class.
    FPauseShortcut = ShortcutTextOf(FMain->PauseHotkeyStr);
    FStopShortcut = ShortcutTextOf(FMain->StopHotkeyStr);
    ShowItemTexts();
}

void TTrayMenu::MnShowMainWindowClick() {
    // Shown first, since a hidden window cannot come to the front.
    FMain->show();
    FMain->BringToFront();
}

void TTrayMenu::MnPauseClick() {
    FSession.Pause();
}

void TTrayMenu::MnResumeClick() {
    FSession.Resume();
}

void TTrayMenu::MnStopClick() {
    FSession.Stop();
}

void TTrayMenu::MnExitProgramClick() {
    FMain->EndProgram();
}
