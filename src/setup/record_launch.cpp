#include "setup/record_launch.h"

#include "control/recording_session.h"
#include "lang/apply_language.h"
#include "options/file_naming.h"
#include "options/options.h"
#include "options/runtime_values.h"
#include "setup/area_tool_hooks.h"
#include "setup/fm_record_area_tip.h"
#include "setup/fm_record_camera.h"
#include "setup/fm_record_screen.h"
#include "setup/fm_record_window_tip.h"
#include "setup/hotkey_claims.h"
#include "setup/launch_shell.h"
#include "setup/window_queries.h"
#include "widgets/message_box.h"
#include "widgets/screen_geometry.h"

#include <QCheckBox>
#include <QComboBox>
#include <memory>

namespace {

constexpr int MinimumRecordSize = 32;

QWidget* Owner() {
    return LaunchShell() ? LaunchShell()->MainWindow() : nullptr;
}

void HideFrame() {
    if (AreaTools().HideFrame)
        AreaTools().HideFrame();
}

// The request of a confirmed dialog: the settings as they stand now, a new output file.
TRecordingRequest NewRequest(TRecordMode mode) {
    Options().RecordMode = int32_t(mode);
    TRecordingRequest request = BuildRecordingRequest(mode, Options(), Runtime());
    request.OutputFileName =
        MakeOutputFileName(Options().StoreDir, u'.' + Options().VideoType.toLower());
    return request;
}

TScreenRect ScreenRectOf(const QRect& r) {
    return {r.left(), r.top(), r.width(), r.height()};
}

// The dialog of one launch and its program-wide reference; both go when the launch ends,
// whichever way it ends. The area and window launches hide the frame then too.
template <typename TDialog> class TLaunchedDialog {
public:
    TLaunchedDialog(TDialog*& reference, bool hidesFrame)
        : FReference(reference), FHidesFrame(hidesFrame) {
        FDialog = std::make_unique<TDialog>(Owner());
        FReference = FDialog.get();
    }
    ~TLaunchedDialog() {
        FReference = nullptr;
        FDialog.reset();
        if (FHidesFrame)
            HideFrame();
    }
    TDialog* operator->() const { return FDialog.get(); }
    TDialog& operator*() const { return *FDialog; }

private:
    TDialog*& FReference;
    bool FHidesFrame;
    std::unique_ptr<TDialog> FDialog;
};

// Steps 3 to 7: texts, audio row, modal run. True when the dialog returned OK.
bool RunDialog(TFmRecordDialog& dialog, TRecordMode mode) {
    ApplyLanguage();
    dialog.SelectOldAudio(Options().AudioDevices);
    if (mode == TRecordMode::Camera) {
        // The dialog writes both back when it closes.
        Options().VideoDevices.clear();
        Options().AudioDevices.clear();
    }
    return dialog.exec() == QDialog::Accepted;
}

// The main window and the area frame make way; the session takes the request.
void HideAndStart(TRecordingSession& session, const TRecordingRequest& request) {
    if (ILaunchShell* shell = LaunchShell())
        shell->HideMainWindow();
    if (request.Mode == TRecordMode::Area || request.Mode == TRecordMode::Window)
        HideFrame();
    session.Start(request);
}

void CheckDiskSpace() {
    if (ILaunchShell* shell = LaunchShell())
        shell->CheckDiskSpace();
}

void LaunchArea(TRecordingSession& session) {
    TLaunchedDialog<TFmRecordAreaTip> dialog(FmRecordAreaTip, true);
    if (AreaTools().PlaceFrame)
        AreaTools().PlaceFrame(dialog->FrameRect());
    HideFrame();
    if (!RunDialog(*dialog, TRecordMode::Area))
        return;
    CheckDiskSpace();
    const QRect area = dialog->SpinEditRect();
    TRecordingRequest request = NewRequest(TRecordMode::Area);
    request.Record = {area.left(), area.top(), std::max(area.width(), MinimumRecordSize),
                      std::max(area.height(), MinimumRecordSize)};
    HideAndStart(session, request);
}

void LaunchWindow(TRecordingSession& session) {
    TLaunchedDialog<TFmRecordWindowTip> dialog(FmRecordWindowTip, true);
    HideFrame();
    if (!RunDialog(*dialog, TRecordMode::Window))
        return;
    CheckDiskSpace();
    TRecordingRequest request = NewRequest(TRecordMode::Window);
    const std::optional<TScreenRect> rect = ScreenRectOfWindow(request.RecordWindow);
    if (!rect) {
        ShowMessageBox(Owner(), QStringLiteral("Marowen"), WindowGoneText(), QMessageBox::Warning);
        return;
    }
    request.Capture = *rect;
    HideAndStart(session, request);
}

void LaunchFullScreen(TRecordingSession& session) {
    TLaunchedDialog<TFmRecordScreen> dialog(FmRecordScreen, false);
    if (ILaunchShell* shell = LaunchShell()) {
        if (IHotkeyClaims* claims = HotkeyClaims()) {
            claims->ReleaseHotkey(shell->PauseHotkeyStr());
            claims->ReleaseHotkey(shell->StopHotkeyStr());
        }
    }
    FillHotkeyCombos(HotkeyClaims(), dialog->ComboBoxPause, dialog->ComboBoxStop);
    if (!RunDialog(*dialog, TRecordMode::FullScreen))
        return;
    CheckDiskSpace();
    Options().CursorCapture = dialog->CheckBoxRecordCursor->isChecked();
    TRecordingRequest request = NewRequest(TRecordMode::FullScreen);
    request.Record = ScreenRectOf(ScreenPixelRect());
    HideAndStart(session, request);
}

void LaunchCamera(TRecordingSession& session) {
    TLaunchedDialog<TFmRecordCamera> dialog(FmRecordCamera, false);
    if (!RunDialog(*dialog, TRecordMode::Camera))
        return;
    CheckDiskSpace();
    TRecordingRequest request = NewRequest(TRecordMode::Camera);
    request.OutputSize = dialog->PictureSize();
    HideAndStart(session, request);
}

} // namespace

QString RecordingRunsText() {
    return QStringLiteral(u"正在录制中。请先停止当前的录制，然后再开始新的录制。");
}

QString WindowGoneText() {
    return QStringLiteral(u"指定窗口不存在，请重新选择窗口。");
}

void LaunchRecording(TRecordMode mode, TRecordingSession& session) {
    // The running recording's windows, file name and hotkeys belong to it until it ends.
    if (session.Running()) {
        ShowMessageBox(Owner(), QStringLiteral("Marowen"), RecordingRunsText(),
                       QMessageBox::Warning);
        return;
    }
    switch (mode) {
    case TRecordMode::Area:
        LaunchArea(session);
        break;
    case TRecordMode::Window:
        LaunchWindow(session);
        break;
    case TRecordMode::FullScreen:
        LaunchFullScreen(session);
        break;
    case TRecordMode::Camera:
        LaunchCamera(session);
        break;
    }
}
