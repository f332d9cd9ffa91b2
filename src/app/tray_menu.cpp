#include "app/tray_menu.h"

#include "app/fm_main.h"
#include "app/hotkey_text.h"
#include "app/program_icon.h"
#include "control/fm_tool_bar.h"
#include "lang/public_texts.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QToolButton>

namespace {

// QMenu shows what follows a tab right-aligned, as a shortcut text that takes no key.
constexpr QChar kShortcutSeparator = u'\t';

void SetItemText(QAction* item, const QString& caption, const QString& shortcut) {
    item->setText(shortcut.isEmpty() ? caption : caption + kShortcutSeparator + shortcut);
}

// The shortcut text of a hotkey text: empty for no hotkey.
QString ShortcutTextOf(const QString& hotkeyText) {
    return ShortcutText(HotkeyShortcut(hotkeyText));
}

} // namespace

TTrayMenu::TTrayMenu(TFmMain* main) : QObject(main), FMain(main) {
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
    FPauseCaption = CaptionOf(MnPause);
    FResumeCaption = CaptionOf(MnResume);
    FStopCaption = CaptionOf(MnStop);
    MirrorToolBar(false, false, false);
    connect(PMTray, &QMenu::aboutToShow, this, &TTrayMenu::PMTrayPopup);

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

    RegisterTexts();
}

TTrayMenu::~TTrayMenu() {
    TrayIcon1->hide();
}

void TTrayMenu::RegisterTexts() {
    FTexts.Add(TTextStage::TrayMenu, [this](const TTextTable& t) {
        TrayIcon1->setToolTip(QStringLiteral("Marowen"));
        MnShowMainWindow->setText(
            t.Text(u"TrayMenu\\ShowMainWindow", QStringLiteral("Show Main Window")));
        FPauseCaption = PublicTexts.Pause;
        FResumeCaption = PublicTexts.Resume;
        FStopCaption = PublicTexts.Stop;
        ShowItemTexts();
        MnExitProgram->setText(t.Text(u"TrayMenu\\ExitProgram", QStringLiteral("Exit Program")));
    });
}

void TTrayMenu::ShowItemTexts() {
    SetItemText(MnPause, FPauseCaption, FPauseShortcut);
    SetItemText(MnResume, FResumeCaption, FPauseShortcut);
    SetItemText(MnStop, FStopCaption, FStopShortcut);
}

QString TTrayMenu::ShortcutOf(const QAction* item) {
    const QString text = item->text();
    const qsizetype tab = text.indexOf(kShortcutSeparator);
    return tab < 0 ? QString() : text.mid(tab + 1);
}

QString TTrayMenu::CaptionOf(const QAction* item) {
    return item->text().section(kShortcutSeparator, 0, 0);
}

void TTrayMenu::MirrorToolBar(bool resumeEnabled, bool pauseEnabled, bool stopEnabled) {
    MnResume->setEnabled(resumeEnabled);
    MnPause->setEnabled(pauseEnabled);
    MnStop->setEnabled(stopEnabled);
}

void TTrayMenu::TrayIcon1MouseUp() {
    PMTray->popup(QCursor::pos());
}

void TTrayMenu::PMTrayPopup() {
    if (FmToolBar)
        MirrorToolBar(FmToolBar->SBtnResume->isEnabled(), FmToolBar->SBtnPause->isEnabled(),
                      FmToolBar->SBtnStop->isEnabled());
    FPauseShortcut = ShortcutTextOf(FMain->PauseHotkeyStr);
    FStopShortcut = ShortcutTextOf(FMain->StopHotkeyStr);
    ShowItemTexts();
}

void TTrayMenu::MnShowMainWindowClick() {
    FMain->show();
    FMain->BringToFront();
}

// The items press the toolbar's buttons, so that every path shares the toolbar's state.
void TTrayMenu::MnPauseClick() {
    if (FmToolBar)
        FmToolBar->SBtnPauseClick();
}

void TTrayMenu::MnResumeClick() {
    if (FmToolBar)
        FmToolBar->SBtnResumeClick();
}

void TTrayMenu::MnStopClick() {
    if (FmToolBar)
        FmToolBar->SBtnStopClick();
}

void TTrayMenu::MnExitProgramClick() {
    FMain->EndProgram();
}
