#pragma once

#include "lang/text_registration.h"

#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

class IPointerGrab;
class IScreenGrabber;
class QEventLoop;
class TAreaFrame;
class TFmSelectArea;
class THiddenWindows;
struct TPointerEvent;

// The area selection. The press and release anywhere on the screen reach it through a grab of
// the pointer (with the cross-hair cursor), so no window is clicked or activated meanwhile;
// the window itself stays hidden. Where the screen comes from a screen cast (Wayland), nothing
// shows through a window and no pointer can be taken: the screen's picture is captured once
// and the selection runs in a full-screen window painting it (picture_selection_window.h).
// UI thread only.
class TAreaSelectionTool : public QWidget {
    Q_OBJECT
public:
    // `mainWindow` is hidden while a selection runs; it outlives the tool.
    explicit TAreaSelectionTool(QWidget* mainWindow, QWidget* parent = nullptr);
    ~TAreaSelectionTool() override;

    // The frame placed around the selected area and the size overlay, created after this
    // window; both outlive it. Without them a selection shows no overlay and places no frame.
    void Join(TAreaFrame& frame, TFmSelectArea& overlay);

    // Hides `dialogToHide`, the main window and the frame, lets the user drag out a rectangle
    // over the size overlay and returns the area as the area dialog's fields hold it: the
    // dragged rectangle grown by 2 pixels on every side, each value clamped to the field's
    // range. The area also goes to the area fields (when installed) and the frame is placed
    // around it and shown. Then the windows come back, the dialog in front. Nothing when the
    // pointer could not be taken or the screen cast gave no picture (said in a message box;
    // nothing changed), when a selection is already running, or when the picture's selection
    // was cancelled. Under a screen cast the area is in the cast's pixels.
    std::optional<QRect> RunAreaSelection(QWidget* dialogToHide);

    // What the user is told when the screen cast gave no picture, before its reason.
    QString ScreenPictureFailedMsg = ScreenPictureFailedText();
    static QString ScreenPictureFailedText();

    // Set by the release that ends the selection.
    bool IsMouseUp = false;

Q_SIGNALS:
    // The pointer is held (or the picture is shown) and the selection waits for the press.
    void SelectionStarted();

private:
    std::optional<QRect> RunPictureSelection(QWidget* dialogToHide,
                                             std::unique_ptr<IScreenGrabber> screen);
    // The selected area goes to the fields and the frame; the windows come back.
    void Conclude(const std::optional<QRect>& area, bool frameWasShown, THiddenWindows& hidden);
    void HandlePointer(const TPointerEvent& event);
    void FormMouseDown(const QPoint& cursor);
    void FormMouseUp(const QPoint& cursor);
    // The overlay spans the start point and the cursor.
    void Track(const QPoint& cursor);
    void TrackPending();

    QEventLoop* FLoop = nullptr;
    std::optional<QPoint> FPendingMotion;
    // The overlay's rectangle as last placed; kept here because the window's own geometry
    // can lag behind while the display reports earlier placements.
    QRect FOverlay;
    bool FRunning = false;
    // Screen position of the press that started the selection; none before the press.
    std::optional<QPoint> FStart;
    QWidget* FMainWindow;
    TAreaFrame* FFrame = nullptr;
    TFmSelectArea* FOverlayWindow = nullptr;
    TTextRegistration FTexts;
};
