#include "setup/record_launch.h"

#include "control/fm_record_border.h"
#include "control/fm_tool_bar.h"
#include "control/tool_bar_shell.h"
#include "engine/recording_job.h"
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
#include "widgets/spin_edit.h"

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

bool RecordingRuns() {
    return FmToolBar && FmToolBar->Job().Working();
}

QString NewOutputFileName() {
    return MakeOutputFileName(Options().StoreDir, u'.' + Options().VideoType.toLower());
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
bool RunDialog(TFmRecordDialog& dialog, TRecordTarget target) {
    ApplyLanguage();
    dialog.SelectOldAudio(Options().AudioDevices);
    if (target == TRecordTarget::Camera) {
        // The dialog writes both back when it closes.
        Options().VideoDevices.clear();
        Options().AudioDevices.clear();
    }
    return dialog.exec() == QDialog::Accepted;
}

// Steps 10 and 11.
void PlaceAndStart(TRecordTarget target, const QRect& rect) {
    if (!FmToolBar)
        return;
    // Placed in screen pixels, moved in window coordinates.
    const QSize toolBar = PixelRectFromWindow(FmToolBar->geometry()).size();
    const TRecordPlacement place = PlaceRecordWindows(target, rect, toolBar, ScreenPixelRect());
    FmToolBar->move(WindowPointFromPixels(place.ToolBar));
    if (place.Border && FmRecordBorder) {
        // The ring lies just outside the area, also where window units are larger than pixels.
        FmRecordBorder->setGeometry(
            WindowRectFromPixels(place.Border->adjusted(2, 2, -2, -2)).adjusted(-2, -2, 2, 2));
        FmRecordBorder->SetWinRect();
    }
    if (ILaunchShell* shell = LaunchShell())
        shell->HideMainWindow();
    if (target == TRecordTarget::Area || target == TRecordTarget::Window)
        HideFrame();
    FmToolBar->EnterPhase(TToolBarPhase::Ready);
    FmToolBar->SBtnStartClick();
    // A full-screen recording that did not start gives its hotkeys back.
    if (target == TRecordTarget::FullScreen && !FmToolBar->Job().Working() && FmToolBar->Shell())
        FmToolBar->Shell()->ReleaseHotkeys();
}

void CheckDiskSpace() {
    if (ILaunchShell* shell = LaunchShell())
        shell->CheckDiskSpace();
}

void LaunchArea() {
    TLaunchedDialog<TFmRecordAreaTip> dialog(FmRecordAreaTip, true);
    if (AreaTools().PlaceFrame)
        AreaTools().PlaceFrame(dialog->FrameRect());
    HideFrame();
    if (!RunDialog(*dialog, TRecordTarget::Area))
        return;
    CheckDiskSpace();
    TRuntimeValues& r = Runtime();
    const QRect area = dialog->SpinEditRect();
    r.RecordLeft = area.left();
    r.RecordTop = area.top();
    r.RecordWidth = std::max(area.width(), MinimumRecordSize);
    r.RecordHeight = std::max(area.height(), MinimumRecordSize);
    r.OutputFileName = NewOutputFileName();
    Options().RecordMode = int(TRecordTarget::Area);
    PlaceAndStart(TRecordTarget::Area,
                  QRect(r.RecordLeft, r.RecordTop, r.RecordWidth, r.RecordHeight));
}

void LaunchWindow() {
    TLaunchedDialog<TFmRecordWindowTip> dialog(FmRecordWindowTip, true);
    HideFrame();
    if (!RunDialog(*dialog, TRecordTarget::Window))
        return;
    CheckDiskSpace();
    Runtime().OutputFileName = NewOutputFileName();
    Options().RecordMode = int(TRecordTarget::Window);
    const std::optional<TScreenRect> rect = ScreenRectOfWindow(Options().RecordWindowHandle);
    if (!rect) {
        ShowMessageBox(Owner(), QStringLiteral("Marowen"), WindowGoneText(), QMessageBox::Warning);
        return;
    }
    if (FmToolBar)
        FmToolBar->Job().SetLaunchCaptureRect(*rect);
    PlaceAndStart(TRecordTarget::Window, QRect(rect->Left, rect->Top, rect->Width, rect->Height));
}

void LaunchFullScreen() {
    TLaunchedDialog<TFmRecordScreen> dialog(FmRecordScreen, false);
    if (ILaunchShell* shell = LaunchShell()) {
        if (IHotkeyClaims* claims = HotkeyClaims()) {
            claims->ReleaseHotkey(shell->PauseHotkeyStr());
            claims->ReleaseHotkey(shell->StopHotkeyStr());
        }
    }
    FillHotkeyCombos(HotkeyClaims(), dialog->ComboBoxPause, dialog->ComboBoxStop);
    if (!RunDialog(*dialog, TRecordTarget::FullScreen))
        return;
    CheckDiskSpace();
    TRuntimeValues& r = Runtime();
    const QRect screen = ScreenPixelRect();
    r.RecordLeft = screen.left();
    r.RecordTop = screen.top();
    r.RecordWidth = screen.width();
    r.RecordHeight = screen.height();
    Options().CursorCapture = dialog->CheckBoxRecordCursor->isChecked();
    r.OutputFileName = NewOutputFileName();
    Options().RecordMode = int(TRecordTarget::FullScreen);
    PlaceAndStart(TRecordTarget::FullScreen, screen);
}

void LaunchCamera() {
    TLaunchedDialog<TFmRecordCamera> dialog(FmRecordCamera, false);
    if (!RunDialog(*dialog, TRecordTarget::Camera))
        return;
    CheckDiskSpace();
    Options().RecordMode = int(TRecordTarget::Camera);
    Runtime().OutputFileName = NewOutputFileName();
    PlaceAndStart(TRecordTarget::Camera, QRect());
}

} // namespace

TRecordPlacement PlaceRecordWindows(TRecordTarget target, const QRect& rect, QSize toolBar,
                                    const QRect& screen) {
    TRecordPlacement place;
    switch (target) {
    case TRecordTarget::Area:
    case TRecordTarget::Window: {
        const int left = target == TRecordTarget::Area ? rect.left() - 4 : rect.left();
        int top = rect.top() - toolBar.height() - 8;
        if (top < screen.top())
            top = rect.top() + rect.height() + 8;
        place.ToolBar = QPoint(left, top);
        place.Border = rect.adjusted(-2, -2, 2, 2);
        break;
    }
    case TRecordTarget::FullScreen:
        // Out of the recorded picture: below the screen.
        place.ToolBar = QPoint(screen.left(), screen.top() + screen.height() + 100);
        break;
    case TRecordTarget::Camera:
        place.ToolBar =
            QPoint(screen.left() + (screen.width() - toolBar.width()) / 2, screen.top());
        break;
    }
    return place;
}

QString RecordingRunsText() {
    return QStringLiteral(u"正在录制中。请先停止当前的录制，然后再开始新的录制。");
}

QString WindowGoneText() {
    return QStringLiteral(u"指定窗口不存在，请重新选择窗口。");
}

void LaunchRecording(TRecordTarget target) {
    // The running recording's toolbar, file name and hotkeys belong to it until it ends.
    if (RecordingRuns()) {
        ShowMessageBox(Owner(), QStringLiteral("Marowen"), RecordingRunsText(),
                       QMessageBox::Warning);
        return;
    }
    switch (target) {
    case TRecordTarget::Area:
        LaunchArea();
        break;
    case TRecordTarget::Window:
        LaunchWindow();
        break;
    case TRecordTarget::FullScreen:
        LaunchFullScreen();
        break;
    case TRecordTarget::Camera:
        LaunchCamera();
        break;
    }
}
