#pragma once

#include <QStringList>
#include <memory>

class TAreaFrame;
class TAreaSelectionTool;
class TFmCameraPreview;
class TFmMain;
class TFmRecordBorder;
class TFmSelectArea;
class TFmToolBar;
class TRecordingSession;
class TWindowPicker;

// The program's composition root: the recording session and the windows that live for the
// whole run, created in their fixed order (the session first, then the main window) and
// joined to each other; destroyed last created first. One per program, built in main().
// UI thread only.
class TProgram {
public:
    TProgram();
    ~TProgram();
    TProgram(const TProgram&) = delete;
    TProgram& operator=(const TProgram&) = delete;

    TRecordingSession& Session() { return *FSession; }
    TFmMain& MainWindow() { return *FMain; }
    TFmToolBar& ToolBar() { return *FToolBar; }
    TFmRecordBorder& RecordBorder() { return *FBorder; }
    TFmCameraPreview& CameraPreview() { return *FPreview; }
    TAreaFrame& AreaFrame() { return *FAreaFrame; }
    TWindowPicker& WindowPicker() { return *FWindowPicker; }

    // Every long-lived window, in creation order.
    static QStringList WindowNames();
    // The ones that exist now, in creation order (all of them once the constructor is done).
    QStringList ExistingWindows() const;

private:
    std::unique_ptr<TRecordingSession> FSession;
    std::unique_ptr<TFmMain> FMain;
    std::unique_ptr<TAreaSelectionTool> FAreaSelection;
    std::unique_ptr<TAreaFrame> FAreaFrame;
    std::unique_ptr<TFmRecordBorder> FBorder;
    std::unique_ptr<TFmCameraPreview> FPreview;
    std::unique_ptr<TFmToolBar> FToolBar;
    std::unique_ptr<TWindowPicker> FWindowPicker;
    std::unique_ptr<TFmSelectArea> FSelectionOverlay;
};
