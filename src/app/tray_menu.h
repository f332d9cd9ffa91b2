#pragma once

#include "control/recording_state.h"
#include "lang/text_registration.h"

#include <QObject>
#include <QString>

class QAction;
class QMenu;
class QSystemTrayIcon;
class TFmMain;
class TRecordingSession;

// The main window's notification-area icon and its menu: show the main window, pause, resume
// and stop the session's recording, end the program. The items follow the session's commands;
// the icon and its tooltip show whether a recording runs or is paused, with its time and size.
// The icon is shown from creation to destruction; any click on it opens the menu at the
// pointer. UI thread only.
class TTrayMenu : public QObject {
    Q_OBJECT
public:
    TTrayMenu(TFmMain* main, TRecordingSession& session);
    ~TTrayMenu() override;

    // The right-aligned shortcut text an item shows (empty: none).
    static QString ShortcutOf(const QAction* item);
    // The item's text without its shortcut.
    static QString CaptionOf(const QAction* item);

    QSystemTrayIcon* TrayIcon1;
    QMenu* PMTray;
    QAction* MnShowMainWindow;
    QAction* MnPause;
    QAction* MnResume;
    QAction* MnStop;
    QAction* MnExitProgram;

    // Opens the menu at the pointer.
    void TrayIcon1MouseUp();
    // Before the menu shows: the shortcut texts (the items' states follow the session).
    void PMTrayPopup();
    void MnShowMainWindowClick();
    void MnPauseClick();
    void MnResumeClick();
    void MnStopClick();
    void MnExitProgramClick();

private:
    void RegisterTexts();
    void ShowItemTexts();
    // Resume, Pause and Stop as the session accepts them now.
    void ShowCommands();
    // The icon and tooltip for the session's phase and last progress text.
    void ShowRecordingState();

    TFmMain* FMain;
    TRecordingSession& FSession;
    TTextRegistration FTexts;
    QString FPauseCaption;
    QString FResumeCaption;
    QString FStopCaption;
    QString FPauseShortcut;
    QString FStopShortcut;
    QString FRecordingCaption;
    QString FPausedCaption;
    QString FProgressText;
    TRecordingPhase FIconPhase = TRecordingPhase::Ready;
};
