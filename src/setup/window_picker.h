#pragma once

#include "platform/window_queries.h"

#include <QPoint>
#include <QWidget>
#include <memory>
#include <optional>

class QEventLoop;
class TAreaFrame;
class TSettingsStore;
struct TPointerEvent;

// The window picking. The frame follows the window under the moving pointer; the release takes
// the window under the pointer at its last movement (before any movement: the one under the
// pointer when picking began). The press and release reach it through a grab of the pointer,
// so the window being picked is not clicked; the window itself stays hidden. The program's own
// windows are never picked. UI thread only.
class TWindowPicker : public QWidget {
    Q_OBJECT
public:
    // The picked window is stored into `settings`; `frame` follows the pointer's window;
    // `mainWindow` is hidden while a picking runs. All three outlive the picker.
    TWindowPicker(TSettingsStore& settings, TAreaFrame& frame, QWidget* mainWindow,
                  QWidget* parent = nullptr);
    ~TWindowPicker() override;

    // Hides `dialogToHide`, the main window and the frame, runs the picking and returns the
    // picked window. It also becomes RecordWindowHandle and the settings file is saved
    // (a failed save is shown in a message box); the caller shows it in its edit. The frame
    // stays shown around the picked window; the windows come back, the dialog in front.
    // Nothing when no window was found (the release was on the empty desktop) or the pointer
    // could not be taken (said in a message box; nothing changed), or a picking is already
    // running.
    std::optional<TWindowHandle> RunWindowPicking(QWidget* dialogToHide);

    // Set by the release that ends the picking.
    bool IsMouseUp = false;

Q_SIGNALS:
    // The pointer is held and the frame follows it.
    void PickingStarted();

private:
    void HandlePointer(const TPointerEvent& event);
    void Track(const QPoint& cursor);
    void TrackPending();

    std::unique_ptr<IWindowQueries> FWindows;
    QEventLoop* FLoop = nullptr;
    std::optional<QPoint> FPendingMotion;
    TWindowHandle FPicked = NoWindow;
    bool FRunning = false;
    TSettingsStore& FSettings;
    TAreaFrame& FFrame;
    QWidget* FMainWindow;
};
