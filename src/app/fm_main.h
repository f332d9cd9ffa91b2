#pragma once

#include "lang/text_registration.h"

#include <QByteArray>
#include <QEvent>
#include <QMainWindow>
#include <functional>
#include <optional>

class QAction;
class QMenu;
class QPushButton;
class QSessionManager;
class TTrayMenu;

// The name of the single-instance lock and socket (the windows' X11 class is "Marowen").
inline constexpr char MainWindowClassName[] = "ERUTHGVUYTHGFDSNFUYGVREJFCRTHIJT";

// The program's home: four record buttons, View File, Settings, Exit and a small menu.
// UI thread only.
class TFmMain : public QMainWindow {
    Q_OBJECT
public:
    // Posted to itself at creation: read the options and apply the texts.
    static constexpr QEvent::Type ReadOptionsEvent = QEvent::Type(QEvent::User + 1);
    // Posted by the recording toolbar when its encoder has terminated.
    static constexpr QEvent::Type RegTipEvent = QEvent::Type(QEvent::User + 2);

    explicit TFmMain(QWidget* parent = nullptr);
    ~TFmMain() override;

    // Shows the window in front and active; a hidden window (during a recording) stays hidden.
    void BringToFront();

    // Warns when the store folder's volume is low on space and offers another store folder;
    // never cancels the launch. Called after a record-mode dialog was confirmed, before the
    // output file name is made.
    void CheckDiskSpace();

    // The frame log of the recording that just ended, when it was switched on (frame_log.h).
    std::function<std::optional<QByteArray>()> FrameLogSource;
    // Creates the recording-completed window, brings the main window to the front, applies the
    // texts, shows the window modally and destroys it. Called after the frame log was written.
    std::function<void()> ShowCompletedWindow;

    QPushButton* BtnRecordRrea;
    QPushButton* BtnRecordWindow;
    QPushButton* BtnRecordScreen;
    QPushButton* BtnRecordCamera;
    QPushButton* BtnViewVideoFile;
    QPushButton* BtnSettings;
    QPushButton* BtnExit;

    QMenu* MnHelp;
    QAction* MnHelp1;
    QAction* MnAbout;
    QAction* MnExit;
    QMenu* MnMoreFunction;
    QAction* MnRingMake;

    // Hotkey texts in force.
    QString PauseHotkeyStr;
    QString StopHotkeyStr;

    // Tray icon and tray menu (tray_menu.h), from creation to destruction.
    TTrayMenu* Tray = nullptr;

    // A press of a global hotkey: the pause key pauses or resumes, the stop key stops, by
    // pressing the toolbar's buttons.
    void MyHotKey(int modifiers, int virtualKey);
    // The exit choice, asked whenever the window is to close: true lets it close and the
    // program end; Minimize to Tray hides the window (minimises it where the desktop has no
    // tray) and refuses; Cancel refuses.
    bool FormCloseQuery();
    // The desktop session asks to end (log-off, shut-down): the same choice where the session
    // lets the program ask. True lets the session end; the program then ends, a running
    // recording finished first.
    bool QueryEndSession(bool mayAsk);
    // Finishes a running recording and ends the program, without the exit choice.
    void EndProgram();

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void CreateControls();
    void RegisterTexts();
    void FormCreate();
    void WMReadOptions();
    void WMRegTip();

    void BtnRecordRreaClick();
    void BtnRecordWindowClick();
    void BtnRecordScreenClick();
    void BtnRecordCameraClick();
    void BtnViewVideoFileClick();
    void BtnSettingsClick();
    void BtnExitClick();
    void MnHelp1Click();
    void MnAboutClick();
    void MnRingMakeClick();

    void CreateTrayAndExit();
    void CommitDataRequest(QSessionManager& manager);
    void HideToTray();
    void FinishRecording();

    TTextRegistration FTexts;
    bool FCentred = false;
    // The exit choice is open.
    bool FAskingExit = false;
    // The program is ending: closes no longer ask.
    bool FEnding = false;
};

// The long-lived main window; null before start-up and after shutdown.
extern TFmMain* FmMain;
