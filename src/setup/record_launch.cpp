#include "setup/record_launch.h"

#include "control/recording_session.h"
#include "lang/apply_language.h"
#include "options/file_naming.h"
#include "options/help_pages.h"
#include "options/runtime_values.h"
#include "options/settings_store.h"
#include "options/store_dir.h"
#include "platform/window_queries.h"
#include "setup/area_tool_hooks.h"
#include "setup/fm_record_area_tip.h"
#include "setup/fm_record_camera.h"
#include "setup/fm_record_screen.h"
#include "setup/fm_record_window_tip.h"
#include "setup/hotkey_claims.h"
#include "setup/launch_shell.h"
#include "setup/record_setup.h"
#include "widgets/message_box.h"
#include "widgets/screen_geometry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QImage>
#include <QSettings>
#include <memory>

namespace {

constexpr int MinimumRecordSize = 32;

// One launch: the program's parts it uses and the session it hands the recording to.
class TLaunch {
public:
    TLaunch(TRecordingSession& session, const TRecordSetup& setup)
        : FSession(session), FSetup(setup) {}

    void Area();
    void Window();
    void FullScreen();
    void Camera();

private:
    QWidget* Owner() const { return FSetup.Shell ? FSetup.Shell->MainWindow() : nullptr; }
    void HideFrame() const {
        if (FSetup.Tools.HideFrame)
            FSetup.Tools.HideFrame();
    }
    // The store folder must take the file (it is recreated when removed since), before the
    // disk-space guard asks about its free space.
    bool StoreFolderReady() const {
        const QString problem = StoreFolderProblem(FSetup.Settings.Values().StoreDir);
        if (!problem.isEmpty()) {
            ShowMessageBox(Owner(), QStringLiteral("Marowen"), problem, QMessageBox::Warning);
            return false;
        }
        if (FSetup.Shell)
            FSetup.Shell->CheckDiskSpace();
        return true;
    }
    TRecordingRequest NewRequest(TRecordMode mode) const;
    bool RunDialog(TFmRecordDialog& dialog, TRecordMode mode) const;
    void TellOnceHowToBindKeys(const QString& text) const;
    void HideAndStart(const TRecordingRequest& request) const;

    // The dialog of one launch, freed when the launch ends whichever way it ends. The area and
    // window launches hide the frame then too.
    template <typename TDialog> class TLaunchedDialog {
    public:
        TLaunchedDialog(const TLaunch& launch, bool hidesFrame)
            : FLaunch(launch), FHidesFrame(hidesFrame),
              FDialog(std::make_unique<TDialog>(launch.Owner(), launch.FSetup)) {}
        ~TLaunchedDialog() {
            FDialog.reset();
            if (FHidesFrame)
                FLaunch.HideFrame();
        }
        TDialog* operator->() const { return FDialog.get(); }
        TDialog& operator*() const { return *FDialog; }

    private:
        const TLaunch& FLaunch;
        bool FHidesFrame;
        std::unique_ptr<TDialog> FDialog;
    };

    TRecordingSession& FSession;
    const TRecordSetup& FSetup;
};

// The request of a confirmed dialog: the settings as they stand now, a new output file.
TRecordingRequest TLaunch::NewRequest(TRecordMode mode) const {
    TOptions& settings = FSetup.Settings.Values();
    settings.RecordMode = int32_t(mode);
    TRecordingRequest request = BuildRecordingRequest(mode, settings, FSetup.Program);
    request.OutputFileName =
        MakeOutputFileName(settings.StoreDir, u'.' + settings.VideoType.toLower());
    return request;
}

void SelectLastHotkeys(TFmRecordScreen& dialog, const QString& pause, const QString& stop) {
    const int pauseRow = pause.isEmpty() ? -1 : dialog.ComboBoxPause->findText(pause);
    const int stopRow = stop.isEmpty() ? -1 : dialog.ComboBoxStop->findText(stop);
    if (pauseRow < 0 || stopRow < 0 || pause == stop)
        return;
    dialog.ComboBoxPause->setCurrentIndex(pauseRow);
    dialog.ComboBoxStop->setCurrentIndex(stopRow);
}

TScreenRect ScreenRectOf(const QRect& r) {
    return {r.left(), r.top(), r.width(), r.height()};
}

// Steps 3 to 7: texts, audio row, modal run. True when the dialog returned OK.
bool TLaunch::RunDialog(TFmRecordDialog& dialog, TRecordMode mode) const {
    ApplyLanguage();
    TOptions& settings = FSetup.Settings.Values();
    dialog.SelectOldAudio(settings.AudioDevices);
    dialog.SelectOldSecondAudio(settings.SecondAudioDevices);
    if (mode == TRecordMode::Camera) {
        // The dialog writes both back when it closes.
        settings.VideoDevices.clear();
        settings.AudioDevices.clear();
    }
    // Modal to the main window only: the area frame, a window of its own, is dragged while the
    // area dialog is open.
    if (mode == TRecordMode::Area && dialog.parentWidget())
        dialog.setWindowModality(Qt::WindowModal);
    return dialog.exec() == QDialog::Accepted;
}

// Once per user: the mark stays in the per-user state file.
void TLaunch::TellOnceHowToBindKeys(const QString& text) const {
    const QString stateFile = UserStateFile();
    if (!stateFile.isEmpty()) {
        QSettings state(stateFile, QSettings::IniFormat);
        if (state.value(QLatin1String(KeyBindingToldKey)).toBool())
            return;
        state.setValue(QLatin1String(KeyBindingToldKey), true);
    }
    ShowMessageBox(Owner(), QStringLiteral("Marowen"), text, QMessageBox::Information);
}

// The main window and the area frame make way; the session takes the request.
// A watermark picture that does not decode is left out; the user learns it before the start,
// so that the box is not in the recording's pictures.
void TLaunch::HideAndStart(const TRecordingRequest& request) const {
    const QString& image = request.Watermark.ImageFileName;
    if (IsScreenMode(request.Mode) && !image.isEmpty() && QFileInfo(image).isFile() &&
        QImage(image).isNull())
        ShowMessageBox(Owner(), QStringLiteral("Marowen"), WatermarkImageUnreadableText(image),
                       QMessageBox::Warning);
    if (FSetup.Shell)
        FSetup.Shell->HideMainWindow();
    if (request.Mode == TRecordMode::Area || request.Mode == TRecordMode::Window)
        HideFrame();
    FSession.Start(request);
}

void TLaunch::Area() {
    TLaunchedDialog<TFmRecordAreaTip> dialog(*this, true);
    if (FSetup.Tools.PlaceFrame)
        FSetup.Tools.PlaceFrame(dialog->FrameRect());
    HideFrame();
    if (!RunDialog(*dialog, TRecordMode::Area))
        return;
    if (!StoreFolderReady())
        return;
    const QRect area = dialog->SpinEditRect();
    TRecordingRequest request = NewRequest(TRecordMode::Area);
    request.Record = {area.left(), area.top(), std::max(area.width(), MinimumRecordSize),
                      std::max(area.height(), MinimumRecordSize)};
    HideAndStart(request);
}

void TLaunch::Window() {
    TLaunchedDialog<TFmRecordWindowTip> dialog(*this, true);
    HideFrame();
    if (!RunDialog(*dialog, TRecordMode::Window))
        return;
    if (!StoreFolderReady())
        return;
    TRecordingRequest request = NewRequest(TRecordMode::Window);
    const std::optional<TScreenRect> rect = ScreenRectOfWindow(request.RecordWindow);
    if (!rect) {
        ShowMessageBox(Owner(), QStringLiteral("Marowen"), WindowGoneText(), QMessageBox::Warning);
        return;
    }
    request.Capture = *rect;
    HideAndStart(request);
}

void TLaunch::FullScreen() {
    TLaunchedDialog<TFmRecordScreen> dialog(*this, false);
    if (FSetup.Shell) {
        if (IHotkeyClaims* claims = FSetup.Hotkeys) {
            claims->ReleaseHotkey(FSetup.Shell->PauseHotkeyStr());
            claims->ReleaseHotkey(FSetup.Shell->StopHotkeyStr());
        }
    }
    if (!FSetup.KeysBoundInDesktop) {
        FillHotkeyCombos(FSetup.Hotkeys, dialog->ComboBoxPause, dialog->ComboBoxStop);
        // The keys and the cursor choice of the run's last full-screen recording, where both
        // keys are still free.
        if (FSetup.Shell)
            SelectLastHotkeys(*dialog, FSetup.Shell->PauseHotkeyStr(),
                              FSetup.Shell->StopHotkeyStr());
    }
    dialog->CheckBoxRecordCursor->setChecked(FSetup.Settings.Values().CursorCapture);
    if (!RunDialog(*dialog, TRecordMode::FullScreen))
        return;
    if (FSetup.KeysBoundInDesktop)
        TellOnceHowToBindKeys(FSetup.DesktopOffersShortcuts ? dialog->KeysFromDesktopShortcutsMsg
                                                            : dialog->BindKeysInDesktopMsg);
    if (!StoreFolderReady())
        return;
    FSetup.Settings.Values().CursorCapture = dialog->CheckBoxRecordCursor->isChecked();
    TRecordingRequest request = NewRequest(TRecordMode::FullScreen);
    request.Record = ScreenRectOf(ScreenPixelRect());
    HideAndStart(request);
}

void TLaunch::Camera() {
    TLaunchedDialog<TFmRecordCamera> dialog(*this, false);
    if (!RunDialog(*dialog, TRecordMode::Camera))
        return;
    if (!StoreFolderReady())
        return;
    TRecordingRequest request = NewRequest(TRecordMode::Camera);
    request.OutputSize = dialog->PictureSize();
    HideAndStart(request);
}

} // namespace

QString RecordingRunsText() {
    return QStringLiteral(u"正在录制中。请先停止当前的录制，然后再开始新的录制。");
}

QString WindowGoneText() {
    return QStringLiteral(u"指定窗口不存在，请重新选择窗口。");
}

void LaunchRecording(TRecordMode mode, TRecordingSession& session, const TRecordSetup& setup) {
    // The running recording's windows, file name and hotkeys belong to it until it ends.
    if (session.Running()) {
        ShowMessageBox(setup.Shell ? setup.Shell->MainWindow() : nullptr, QStringLiteral("Marowen"),
                       RecordingRunsText(), QMessageBox::Warning);
        return;
    }
    TLaunch launch(session, setup);
    switch (mode) {
    case TRecordMode::Area:
        launch.Area();
        break;
    case TRecordMode::Window:
        launch.Window();
        break;
    case TRecordMode::FullScreen:
        launch.FullScreen();
        break;
    case TRecordMode::Camera:
        launch.Camera();
        break;
    }
}
