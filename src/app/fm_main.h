#pragma once

#include "lang/text_registration.h"
#include "options/settings_store.h"
#include "setup/area_tool_hooks.h"
#include "setup/record_setup.h"

#include <QEvent>
#include <QMainWindow>
#include <memory>

class QAction;
class QMenu;
class QPushButton;
class QSessionManager;
class TMainWindowLaunchShell;
class TRecordingSession;
class TTrayMenu;
struct TRecordingEnd;

// The name of the single-instance lock and socket (the windows' X11 class is "Marowen").
inline constexpr char MainWindowClassName[] = "ERUTHGVUYTHGFDSNFUYGVREJFCRTHIJT";

// The program's home: four record buttons, View File, Settings, Exit and a small menu. It
// launches recordings into the session and handles each one's end: the hotkeys of a
// full-screen recording go back, the window returns, then the completion window or the error.
// UI thread only.
class TFmMain : public QMainWindow {
    Q_OBJECT
public:
    // Posted to itself at creation: read the options and apply the texts.
    static constexpr QEvent::Type ReadOptionsEvent = QEvent::Type(QEvent::User + 1);

    explicit TFmMain(TRecordingSession& session, QWidget* parent = nullptr);
    ~TFmMain() override;

    // The hooks of the area frame and the picking tools that its record dialogs use; the
    // program fills them once those windows exist.
    TAreaTools& AreaToolHooks() { return FAreaTools; }
    // The settings its windows change and save.
    TSettingsStore& Settings() { return FSettings; }
    // The program's claims on global hotkeys (null: none), which outlive the window: the
    // full-screen launch claims its keys there and the window gives them back.
    void UseHotkeyClaims(IHotkeyClaims* claims) { FRecordSetup.Hotkeys = claims; }
    IHotkeyClaims* HotkeyClaims() const { return FRecordSetup.Hotkeys; }
    // Whether the desktop, not the program, binds the recording's keys (record_setup.h).
    void UseKeysBoundInDesktop(bool bound) { FRecordSetup.KeysBoundInDesktop = bound; }
    // Whether the desktop's shortcut service took the recording's actions (record_setup.h).
    void UseDesktopShortcuts(bool offered) { FRecordSetup.DesktopOffersShortcuts = offered; }
    // What its record dialogs are built with.
    const TRecordSetup& RecordSetup() const { return FRecordSetup; }

    // Shows the window in front and active; a hidden window (during a recording) stays hidden.
    void BringToFront();

    // Warns when the store folder's volume is low on space and offers another store folder;
    // never cancels the launch. Called after a record-mode dialog was confirmed, before the
    // output file name is made.
    void CheckDiskSpace();

    // The end of a recording that completed: writes its frame log when there is one, then
    // creates the completion window, brings the main window to the front, applies the texts,
    // shows the window modally and destroys it. A frame log that cannot be written is
    // reported instead of the window.
    void ShowRecordingCompleted(const TRecordingEnd& end);

    QPushButton* BtnRecordArea;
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

    // A press of a global hotkey: the pause key pauses or resumes, the stop key stops the
    // session's recording.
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
    void RecordingEnded(const TRecordingEnd& end);
    void ShowAgain();
    void ShowError(const QString& text);
    void ReleaseRecordingHotkeys();

    void BtnRecordAreaClick();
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

    TRecordingSession& FSession;
    std::unique_ptr<TMainWindowLaunchShell> FLaunchShell;
    TSettingsStore FSettings;
    TAreaTools FAreaTools;
    // What the record buttons' launches use.
    TRecordSetup FRecordSetup;
    TTextRegistration FTexts;
    bool FCentred = false;
    // The exit choice is open.
    bool FAskingExit = false;
    // The program is ending: closes no longer ask.
    bool FEnding = false;
};
