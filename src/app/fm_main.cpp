/*
 * Runs the main window: it starts recordings from its buttons, reacts to their end and decides
 * when the program may quit. Construction builds the controls, registers their texts and prepares
 * the settings, then posts an event that loads the options once the event loop runs. The record
 * buttons share one launch setup and one session, whose Ended signal leads back to RecordingEnded.
 * Closes and session log-off pass through FormCloseQuery where asking is possible, and FEnding
 * stops further questions once the end is decided.
 */
#include "app/fm_main.h"

#include "app/check_for_update.h"
#include "app/disk_space_rows.h"
#include "app/exit_choice_dialog.h"
#include "app/fm_about.h"
#include "app/fm_disk_space.h"
#include "app/hotkey_text.h"
#include "app/main_window_launch_shell.h"
#include "app/program_icon.h"
#include "app/tray_menu.h"
#include "control/completion_window.h"
#include "control/recording_session.h"
#include "engine/frame_log.h"
#include "lang/apply_language.h"
#include "lang/text_lines.h"
#include "options/help_pages.h"
#include "options/options.h"
#include "options/options_store.h"
#include "options/runtime_values.h"
#include "options/start_up.h"
#include "options/store_dir.h"
#include "ringtone/fm_ring_make.h"
#include "settings/fm_video_settings.h"
#include "setup/hotkey_claims.h"
#include "setup/record_launch.h"
#include "widgets/desktop_open.h"
#include "widgets/message_box.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSessionManager>
#include <QSystemTrayIcon>
#include <QToolButton>
#include <QUrl>

namespace {

constexpr int kMainBorder = 16;
constexpr int kMainButtonWidth = 170;
constexpr int kMainButtonHeight = 44;
constexpr int kRowGap = 16;
constexpr int kWindowWidth = 400;

} // namespace

// FRecordSetup is built from FSettings, FAreaTools and FLaunchShell, so these must stay declared
// before it in the class: members are initialised in declaration order, not in the order written
// here.
TFmMain::TFmMain(TRecordingSession& session, QWidget* parent)
    : QMainWindow(parent), FSession(session),
      FLaunchShell(std::make_unique<TMainWindowLaunchShell>(*this)),
      FSettings(Options(), QString()), // its file is named by the start-up (FormCreate)
      FRecordSetup{FSettings, FAreaTools, Runtime(), FLaunchShell.get()} {
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Marowen"));
    setWindowIcon(ProgramIcon());
    // The order matters: RegisterTexts takes pointers to the controls, and FormCreate measures a
    // button and the menu bar.
    CreateControls();
    RegisterTexts();
    FormCreate();
    CreateTrayAndExit();
    connect(&FSession, &TRecordingSession::Ended, this, &TFmMain::RecordingEnded);
}

// Defined here because the header only forward-declares TMainWindowLaunchShell, and the unique_ptr
// needs the complete type to delete it.
TFmMain::~TFmMain() = default;

void TFmMain::CreateControls() {
    auto* client = new QWidget(this);
    setCentralWidget(client);

    auto makeButton = [client](const char* caption, int column, int row) {
        auto* button = new QPushButton(QString::fromLatin1(caption), client);
        // Column 0 starts at 16 and column 1 at 400 - 16 - 170 = 214. Rows are 60 apart, so row 3
        // spans 196 to 240.
        const int x = column == 0 ? kMainBorder : kWindowWidth - kMainBorder - kMainButtonWidth;
        button->setGeometry(x, kMainBorder + row * (kMainButtonHeight + kRowGap), kMainButtonWidth,
                            kMainButtonHeight);
        return button;
    };
    BtnRecordArea = makeButton("Record Area", 0, 0);
    BtnRecordWindow = makeButton("Record Window", 0, 1);
    BtnRecordScreen = makeButton("Record Full Screen", 0, 2);
    BtnRecordCamera = makeButton("Record Camera", 0, 3);
    BtnViewVideoFile = makeButton("View File", 1, 0);
    BtnSettings = makeButton("Settings...", 1, 2);
    BtnExit = makeButton("Exit", 1, 3);

    connect(BtnRecordArea, &QPushButton::clicked, this, &TFmMain::BtnRecordAreaClick);
    connect(BtnRecordWindow, &QPushButton::clicked, this, &TFmMain::BtnRecordWindowClick);
    connect(BtnRecordScreen, &QPushButton::clicked, this, &TFmMain::BtnRecordScreenClick);
    connect(BtnRecordCamera, &QPushButton::clicked, this, &TFmMain::BtnRecordCameraClick);
    connect(BtnViewVideoFile, &QPushButton::clicked, this, &TFmMain::BtnViewVideoFileClick);
    connect(BtnSettings, &QPushButton::clicked, this, &TFmMain::BtnSettingsClick);
    connect(BtnExit, &QPushButton::clicked, this, &TFmMain::BtnExitClick);

    MnHelp = menuBar()->addMenu(QStringLiteral("Help"));
    MnHelp1 = MnHelp->addAction(QStringLiteral("Help"), this, &TFmMain::MnHelp1Click);
    MnAbout = MnHelp->addAction(QStringLiteral("About"), this, &TFmMain::MnAboutClick);
    MnExit = MnHelp->addAction(QStringLiteral("Exit"), this, &TFmMain::BtnExitClick);
    MnExit->setVisible(false);

    MnMoreFunction = menuBar()->addMenu(QStringLiteral(u"更多功能(&M)"));
    // A menu in the menu bar is hidden through its action, not through the menu widget itself.
    // FormCreate shows it again.
    MnMoreFunction->menuAction()->setVisible(false);
    MnRingMake = MnMoreFunction->addAction(QStringLiteral(u"手机铃声制作..."), this,
                                           &TFmMain::MnRingMakeClick);
}

// Only registers: each entry pairs a text key and its English fallback with a control, and the
// captions change when ApplyLanguage runs. The controls must therefore exist before this and live
// as long as FTexts.
void TFmMain::RegisterTexts() {
    FTexts.Add(TTextStage::MainCaption,
               [this](const TTextTable&) { setWindowTitle(QStringLiteral("Marowen 7.0")); });
    AddTextLines(FTexts, TTextStage::MainMenu,
                 {
                     {u"MainWindow\\MainMenu\\Help", u"Help", TitleOf(MnHelp)},
                     {u"MainWindow\\MainMenu\\Help\\Help", u"Help", TextOf(MnHelp1)},
                     {u"MainWindow\\MainMenu\\Help\\About", u"About", TextOf(MnAbout)},
                     {u"MainWindow\\MainMenu\\Help\\Exit", u"Exit", TextOf(MnExit)},
                 });
    // Each button is a stage of its own: the record dialogs' texts are written between them.
    const struct {
        TTextStage Stage;
        TTextLine Line;
    } buttons[] = {
        {TTextStage::RecordAreaButton,
         {u"MainWindow\\Button\\RecordArea", u"Record Area", TextOf(BtnRecordArea)}},
        {TTextStage::RecordWindowButton,
         {u"MainWindow\\Button\\RecordWindow", u"Record Window", TextOf(BtnRecordWindow)}},
        {TTextStage::RecordFullScreenButton,
         {u"MainWindow\\Button\\RecordFullScreen", u"Record Full Screen", TextOf(BtnRecordScreen)}},
        {TTextStage::RecordCameraButton,
         {u"MainWindow\\Button\\RecordCamera", u"Record Camera", TextOf(BtnRecordCamera)}},
        {TTextStage::ViewFileButton,
         {u"MainWindow\\Button\\ViewFile", u"View File", TextOf(BtnViewVideoFile)}},
        {TTextStage::SettingsButton,
         {u"MainWindow\\Button\\Settings", u"Settings...", TextOf(BtnSettings)}},
        {TTextStage::ExitButton, {u"MainWindow\\Button\\Exit", u"Exit", TextOf(BtnExit)}},
    };
    for (const auto& button : buttons)
        AddTextLines(FTexts, button.Stage, {button.Line});
}

void TFmMain::FormCreate() {
    // Folders, the settings file name and the watermark font, as marowen-record sets them.
    PrepareSettings(font(), true);
    // Must follow PrepareSettings, which determines this name; the store was constructed with an
    // empty one.
    FSettings.SetFileName(Runtime().SettingsFileName);

    // 2.
    MnMoreFunction->menuAction()->setVisible(true);

    // 6. Fixed size: 400 wide, client four button rows plus 80 below the menu.
    const int clientHeight = 4 * BtnRecordWindow->height() + 80;
    centralWidget()->setFixedSize(kWindowWidth, clientHeight);
    // Measured after the second menu became visible, so that the hint covers the menu bar as
    // shown.
    setFixedSize(kWindowWidth, menuBar()->sizeHint().height() + clientHeight);

    // 8. Nothing waits for it; it stops with the window.
    StartUpdateCheck(this);

    // 9. Handled once the loop runs: after all long-lived windows exist, before any input.
    QCoreApplication::postEvent(this, new QEvent(ReadOptionsEvent));
}

// Takes the posted start-up event and leaves the others to the base class, including those that
// reach showEvent and closeEvent.
bool TFmMain::event(QEvent* e) {
    if (e->type() == ReadOptionsEvent) {
        WMReadOptions();
        return true;
    }
    return QMainWindow::event(e);
}

void TFmMain::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    // Centres on the first show only; the window is hidden and shown again around recordings and
    // the tray, and should stay where the user moved it.
    if (FCentred)
        return;
    FCentred = true;
    if (const QScreen* s = screen()) {
        // The available area leaves out panels and may not start at 0, hence the added offset. An
        // outer width of 400 in an area 1920 wide from 0 gives x = 760.
        const QRect area = s->availableGeometry();
        const QSize outer = frameGeometry().size();
        move(area.x() + (area.width() - outer.width()) / 2,
             area.y() + (area.height() - outer.height()) / 2);
    }
}

// Every close of the window arrives here, from the Exit button as well as the title bar. A refused
// choice ignores the event, so the window stays or has already gone to the tray. Once FEnding is
// set the question is skipped.
void TFmMain::closeEvent(QCloseEvent* e) {
    if (!FEnding && !FormCloseQuery()) {
        e->ignore();
        return;
    }
    QMainWindow::closeEvent(e);
    // Quits explicitly, so the program does not depend on this being the last open window.
    if (e->isAccepted())
        EndProgram();
}

void TFmMain::CreateTrayAndExit() {
    Tray = new TTrayMenu(this, FSession);
    connect(qApp, &QGuiApplication::commitDataRequest, this, &TFmMain::CommitDataRequest);
}

// Turns the key press into the same text form as the stored hotkeys and compares without regard to
// case. The two tests are independent: a key set for both toggles the pause and then stops.
void TFmMain::MyHotKey(int modifiers, int virtualKey) {
    const QString pressed = PressedHotkeyText(modifiers, virtualKey);
    if (pressed.compare(PauseHotkeyStr, Qt::CaseInsensitive) == 0)
        FSession.TogglePause();
    if (pressed.compare(StopHotkeyStr, Qt::CaseInsensitive) == 0)
        FSession.Stop();
}

bool TFmMain::FormCloseQuery() {
    // A second request while the choice is open (another close, the session) waits for it.
    if (FAskingExit)
        return false;
    // exec() runs a nested event loop, in which another close or a session request can arrive. The
    // flag makes those return false instead of opening a second dialog.
    FAskingExit = true;
    TExitChoiceDialog tip(this);
    // Runs after the dialog is built, because its constructor registers its captions, and before
    // the title is copied from the Exit button, which then has the current language.
    ApplyLanguage();
    tip.setWindowTitle(BtnExit->text());
    const int result = tip.exec();
    FAskingExit = false;
    if (result == TExitChoiceDialog::ResultYes)
        return true;
    if (result == TExitChoiceDialog::ResultNo)
        HideToTray();
    return false;
}

// Without a tray, a hidden main window could only come back by starting the program again.
void TFmMain::HideToTray() {
    if (QSystemTrayIcon::isSystemTrayAvailable())
        hide();
    else
        showMinimized();
}

bool TFmMain::QueryEndSession(bool mayAsk) {
    if (FEnding)
        return true;
    if (mayAsk && !FormCloseQuery())
        return false;
    // The session may end the process at any moment now: the recording's file is finished
    // before the answer goes back.
    FEnding = true;
    FinishRecording();
    // Queued so that this call returns and the session gets its answer before the event loop is
    // told to exit.
    QMetaObject::invokeMethod(this, &TFmMain::EndProgram, Qt::QueuedConnection);
    return true;
}

// Qt expects the interaction permission to be handed back with release() once the user has
// answered. cancel() then asks the session manager to call off the shutdown; it is reached only if
// the user was asked, since without asking QueryEndSession returns true.
void TFmMain::CommitDataRequest(QSessionManager& manager) {
    const bool mayAsk = manager.allowsInteraction();
    const bool mayEnd = QueryEndSession(mayAsk);
    if (mayAsk)
        manager.release();
    if (!mayEnd)
        manager.cancel();
}

void TFmMain::EndProgram() {
    FEnding = true;
    // Comes before exit() so that the recording's file is complete when the event loop ends.
    FinishRecording();
    QCoreApplication::exit(0);
}

// Ends a running recording so that its file is complete; no completion window follows.
void TFmMain::FinishRecording() {
    FSession.FinishNow();
}

void TFmMain::WMReadOptions() {
    // Loads first, so that the texts are applied with the options already read.
    LoadOptions();
    BringToFront();
    ApplyLanguage();
}

// Handles three outcomes. A recording that never started shows an error only if there is a text,
// so an end without one just brings the window back. One that started and failed shows its error;
// one that succeeded goes on to the completion window.
void TFmMain::RecordingEnded(const TRecordingEnd& end) {
    // The full-screen dialog claimed the hotkeys for this recording only.
    if (end.Mode == TRecordMode::FullScreen)
        ReleaseRecordingHotkeys();
    if (!end.Started) {
        if (!end.ErrorText.isEmpty())
            ShowError(end.ErrorText);
        ShowAgain();
        return;
    }
    ShowAgain();
    if (!end.Succeeded()) {
        // A sound input lost before the failure is told with it, not dropped.
        ShowError(end.NoticeText.isEmpty() ? end.ErrorText
                                           : end.ErrorText + u'\n' + end.NoticeText);
        ShowAgain();
        return;
    }
    // The completion window opens from the main window's own event, not inside the session's.
    QMetaObject::invokeMethod(
        this, [this, end] { ShowRecordingCompleted(end); }, Qt::QueuedConnection);
}

void TFmMain::ShowRecordingCompleted(const TRecordingEnd& end) {
    // A notice does not stop the completion window; it is shown first as a message of its own.
    if (!end.NoticeText.isEmpty())
        ShowError(end.NoticeText);
    if (end.FrameLog) {
        QString error;
        // Goes by the recorded file's name. On failure the function leaves here, before a
        // completion window is created.
        if (!SaveFrameLog(*end.FrameLog, end.FileName, &error)) {
            ShowError(error);
            return;
        }
    }
    TCompletionWindow completed(end.FileName, Options().StoreDir, this);
    BringToFront();
    // Needs the completion window to exist, so that its texts are applied before it is shown.
    ApplyLanguage();
    completed.exec();
}

void TFmMain::ShowAgain() {
    show();
    BringToFront();
}

void TFmMain::ShowError(const QString& text) {
    ShowMessageBox(this, QStringLiteral("Marowen"), text, QMessageBox::Warning);
}

// The texts stay: the tray menu keeps showing them, and the next full-screen dialog releases
// them again, which does nothing for a key that is not held.
void TFmMain::ReleaseRecordingHotkeys() {
    // Without claims there is nothing to give back. The keys are released by their texts, so these
    // must still be the ones claimed at launch.
    if (IHotkeyClaims* claims = FRecordSetup.Hotkeys) {
        claims->ReleaseHotkey(PauseHotkeyStr);
        claims->ReleaseHotkey(StopHotkeyStr);
    }
}

void TFmMain::BringToFront() {
    if (isHidden())
        return;
    // raise() does not restore a minimised window, so it is restored first.
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

void TFmMain::CheckDiskSpace() {
    const int64_t free = DiskFreeBytes(Options().StoreDir);
    // Exactly 500000000 bytes is still enough; 499999999 asks and shows 499M. A failed query, -1,
    // also falls below the limit and shows 0M.
    if (free >= kLowDiskSpaceBytes)
        return;
    if (AskQuestion(this, QStringLiteral(u"提示"), LowDiskSpaceText(free),
                    QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes,
                    QMessageBox::Warning) != QMessageBox::Yes)
        return;
    TFmDiskSpace dialog(this);
    // The result is not needed: OK has already stored the new folder, and Cancel keeps the old
    // one.
    dialog.exec();
}

// The record buttons launch the record-mode dialogs.
void TFmMain::BtnRecordAreaClick() {
    LaunchRecording(TRecordMode::Area, FSession, FRecordSetup);
}

void TFmMain::BtnRecordWindowClick() {
    LaunchRecording(TRecordMode::Window, FSession, FRecordSetup);
}

void TFmMain::BtnRecordScreenClick() {
    LaunchRecording(TRecordMode::FullScreen, FSession, FRecordSetup);
}

void TFmMain::BtnRecordCameraClick() {
    LaunchRecording(TRecordMode::Camera, FSession, FRecordSetup);
}

void TFmMain::BtnViewVideoFileClick() {
    // The last recording may have been moved or deleted, or there may be none yet; the store
    // folder is then shown, and the error text names whichever of the two applies.
    const QString file = FSession.LastFileName();
    ShowItemOrSay(this, file, Options().StoreDir,
                  NoFileManagerText(QFileInfo(file).isFile() ? file : Options().StoreDir));
}

// Opens the settings dialog.
void TFmMain::BtnSettingsClick() {
    ShowVideoSettingsDialog(this, FSettings, Runtime());
}

void TFmMain::BtnExitClick() {
    // Goes through closeEvent, so the button and the menu entry ask the same exit choice as the
    // close box.
    close();
}

void TFmMain::MnHelp1Click() {
    const QUrl page = HelpPageUrl(Runtime().ProgramDir, UserStateFile());
    OpenOrSay(this, page, NoBrowserText(page.toDisplayString()));
}

void TFmMain::MnAboutClick() {
    TFmAbout about(this);
    ApplyLanguage();
    about.exec();
}

// Opens the ringtone maker.
void TFmMain::MnRingMakeClick() {
    auto* ringMake = new TFmRingMake(Runtime().LibAVDir, this);
    ringMake->exec();
    // Its parent would otherwise keep it until the main window is destroyed, adding one dialog for
    // each use.
    delete ringMake;
}
