#include "app/program.h"

#include "app/fm_main.h"
#include "control/fm_camera_preview.h"
#include "control/fm_record_border.h"
#include "control/fm_tool_bar.h"
#include "control/recording_session.h"
#include "setup/area_frame.h"
#include "setup/area_selection_tool.h"
#include "setup/area_tool_wiring.h"
#include "setup/area_tools.h"
#include "setup/fm_select_area.h"
#include "setup/window_picker.h"
#include "widgets/message_box.h"

namespace {

// The area frame and the selection tools keep their own references for the record dialogs.
template <typename TWindow> void Create(TWindow*& reference) {
    reference = new TWindow;
}

template <typename TWindow> void Destroy(TWindow*& reference) {
    delete reference;
    reference = nullptr;
}

} // namespace

TProgram::TProgram() {
    FSession = std::make_unique<TRecordingSession>();
    FMain = std::make_unique<TFmMain>(*FSession);
    SetAreaToolsMainWindow(FMain.get());
    Create(AreaSelectionTool);
    Create(AreaFrame);
    ConnectAreaToolHooks(FMain->AreaToolHooks());
    FBorder = std::make_unique<TFmRecordBorder>();
    FPreview = std::make_unique<TFmCameraPreview>();
    FToolBar = std::make_unique<TFmToolBar>(*FSession, *FBorder, *FPreview);
    WindowPicker = new TWindowPicker(FMain->Settings());
    Create(FmSelectArea);

    // The area frame makes way for the recording it chose.
    auto hideAreaFrame = [] {
        if (AreaFrame && AreaFrame->isVisible())
            AreaFrame->hide();
    };
    QObject::connect(FSession.get(), &TRecordingSession::Starting, FMain.get(), hideAreaFrame);
    QObject::connect(FSession.get(), &TRecordingSession::Progress, FMain.get(), hideAreaFrame);
    QObject::connect(FSession.get(), &TRecordingSession::Warning, FToolBar.get(),
                     [bar = FToolBar.get()](const QString& text) {
                         ShowMessageBox(bar, QStringLiteral("Marowen"), text, QMessageBox::Warning);
                     });
}

TProgram::~TProgram() {
    Destroy(FmSelectArea);
    Destroy(WindowPicker);
    FToolBar.reset();
    FPreview.reset();
    FBorder.reset();
    Destroy(AreaFrame);
    Destroy(AreaSelectionTool);
    SetAreaToolsMainWindow(nullptr);
    FMain.reset();
    FSession.reset();
}

QStringList TProgram::WindowNames() {
    return {QStringLiteral("MainWindow"),    QStringLiteral("AreaSelection"),
            QStringLiteral("AreaFrame"),     QStringLiteral("RecordBorder"),
            QStringLiteral("CameraPreview"), QStringLiteral("ToolBar"),
            QStringLiteral("WindowPicker"),  QStringLiteral("SelectionOverlay")};
}

QStringList TProgram::ExistingWindows() const {
    const bool exist[] = {bool(FMain),
                          AreaSelectionTool != nullptr,
                          AreaFrame != nullptr,
                          bool(FBorder),
                          bool(FPreview),
                          bool(FToolBar),
                          WindowPicker != nullptr,
                          FmSelectArea != nullptr};
    const QStringList names = WindowNames();
    QStringList existing;
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (exist[i])
            existing.append(names[i]);
    }
    return existing;
}
