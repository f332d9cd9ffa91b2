/*
 * Builds the recording session and the long-lived windows, joins them and takes them down. Several
 * constructors take objects built earlier, which fixes the order, and joins between finished
 * objects follow once both exist. After that the session's signals hide the area frame without
 * either knowing the other.
 */
#include "app/program.h"

#include "app/fm_main.h"
#include "control/fm_camera_preview.h"
#include "control/fm_record_border.h"
#include "control/fm_tool_bar.h"
#include "control/recording_session.h"
#include "platform/session_type.h"
#include "setup/area_frame.h"
#include "setup/area_selection_tool.h"
#include "setup/area_tool_wiring.h"
#include "setup/fm_select_area.h"
#include "setup/window_picker.h"

TProgram::TProgram() {
    FSession = std::make_unique<TRecordingSession>();
    FMain = std::make_unique<TFmMain>(*FSession);
    FAreaSelection = std::make_unique<TAreaSelectionTool>(FMain.get());
    FAreaFrame = std::make_unique<TAreaFrame>();
    FBorder = std::make_unique<TFmRecordBorder>();
    FPreview = std::make_unique<TFmCameraPreview>();
    FToolBar = std::make_unique<TFmToolBar>(*FSession, *FBorder, *FPreview);
    // Under Wayland a program cannot position its own top-level windows, so the toolbar and the
    // area frame are both told.
    const bool desktopPlacesWindows = CurrentSessionType() == TSessionType::Wayland;
    FToolBar->SetDesktopPlacesWindows(desktopPlacesWindows);
    FAreaFrame->SetDesktopPlacesWindows(desktopPlacesWindows);
    FWindowPicker = std::make_unique<TWindowPicker>(FMain->Settings(), *FAreaFrame, FMain.get());
    FSelectionOverlay = std::make_unique<TFmSelectArea>();
    // The selection tool was built before the frame and the overlay, so it receives them here and
    // not in its constructor.
    FAreaSelection->Join(*FAreaFrame, *FSelectionOverlay);
    ConnectAreaToolHooks(FMain->AreaToolHooks(), *FAreaFrame, *FAreaSelection, *FWindowPicker);

    // The area frame makes way for the recording it chose.
    auto hideAreaFrame = [frame = FAreaFrame.get()] {
        // Both signals lead here, so the test leaves a frame that is already hidden alone.
        if (frame->isVisible())
            frame->hide();
    };
    // FMain is the context object, so Qt ends both connections when the main window is destroyed.
    QObject::connect(FSession.get(), &TRecordingSession::Starting, FMain.get(), hideAreaFrame);
    QObject::connect(FSession.get(), &TRecordingSession::Progress, FMain.get(), hideAreaFrame);
}

// The hooks refer to the tool windows: they go before the tools do, the main window last but
// the session.
TProgram::~TProgram() {
    FMain->AreaToolHooks() = TAreaTools();
    // The reverse of the constructor: the toolbar, for one, goes before the preview, border and
    // session it was given.
    FSelectionOverlay.reset();
    FWindowPicker.reset();
    FToolBar.reset();
    FPreview.reset();
    FBorder.reset();
    FAreaFrame.reset();
    FAreaSelection.reset();
    FMain.reset();
    FSession.reset();
}

// Must keep the order of the flags in ExistingWindows, which pairs the two by index. The session
// is no window and appears in neither.
QStringList TProgram::WindowNames() {
    return {QStringLiteral("MainWindow"),    QStringLiteral("AreaSelection"),
            QStringLiteral("AreaFrame"),     QStringLiteral("RecordBorder"),
            QStringLiteral("CameraPreview"), QStringLiteral("ToolBar"),
            QStringLiteral("WindowPicker"),  QStringLiteral("SelectionOverlay")};
}

QStringList TProgram::ExistingWindows() const {
    const bool exist[] = {bool(FMain),         bool(FAreaSelection),   bool(FAreaFrame),
                          bool(FBorder),       bool(FPreview),         bool(FToolBar),
                          bool(FWindowPicker), bool(FSelectionOverlay)};
    const QStringList names = WindowNames();
    QStringList existing;
    // The loop runs over the names, so a name added without its flag would read past the end of
    // exist.
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (exist[i])
            existing.append(names[i]);
    }
    return existing;
}
