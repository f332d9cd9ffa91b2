/*
 * Runs one area selection at a time and keeps its caller waiting until it has ended. With a
 * grabbed pointer, events pass from HandlePointer to Track, which keeps FOverlay current, and the
 * accepted release sets IsMouseUp and quits the nested loop. With a screen cast, a window painting
 * the captured picture delivers the rectangle instead. Both ways hand their result to Conclude,
 * which fills the fields, places the frame and brings the windows back. Join has to come before a
 * selection that should show an overlay and a frame.
 */
#include "setup/area_selection_tool.h"

#include "engine/recording_job.h"
#include "lang/message_texts.h"
#include "platform/pointer_grab.h"
#include "setup/area_fields.h"
#include "setup/area_frame.h"
#include "setup/area_selection.h"
#include "setup/area_tools.h"
#include "setup/fm_select_area.h"
#include "setup/picture_selection_window.h"
#include "setup/screen_cast_picture.h"
#include "widgets/message_box.h"

#include <QEventLoop>
#include <QTimer>

namespace {
// How often the overlay is put back above other always-on-top windows while the pointer
// rests; movements raise it at once.
constexpr int kKeepOnTopMs = 1000;
} // namespace

TAreaSelectionTool::TAreaSelectionTool(QWidget* mainWindow, QWidget* parent)
    : QWidget(parent), FMainWindow(mainWindow) {
    ApplyToolWindowTraits(this);
    setCursor(Qt::CrossCursor);
    setGeometry(-1, -1, 1, 1);
    FTexts.Add(TTextStage::RecordAreaDialog, [this](const TTextTable& t) {
        ScreenPictureFailedMsg = t.Text(u"MainWindow\\Button\\RecordArea\\ScreenPictureFailed",
                                        ScreenPictureFailedText());
    });
}

QString TAreaSelectionTool::ScreenPictureFailedText() {
    return QStringLiteral("The screen's picture could not be taken, so no area can be selected "
                          "on it. Enter the area's position and size instead.");
}

TAreaSelectionTool::~TAreaSelectionTool() {
    if (FLoop)
        FLoop->quit();
}

void TAreaSelectionTool::Join(TAreaFrame& frame, TFmSelectArea& overlay) {
    FFrame = &frame;
    FOverlayWindow = &overlay;
}

std::optional<QRect> TAreaSelectionTool::RunAreaSelection(QWidget* dialogToHide) {
    // The nested event loop lets a second call arrive while the first still waits, and FStart,
    // FOverlay and FLoop can serve only one selection.
    if (FRunning)
        return std::nullopt;
    // A screen cast grabber is handed on to the capture; any other is destroyed when this
    // statement ends, before the pointer is taken.
    if (std::unique_ptr<IScreenGrabber> screen =
            CreateScreenGrabber(TRecordingJob::ScreenGrabberSettingsOfUser());
        screen && screen->IsScreenCast())
        return RunPictureSelection(dialogToHide, std::move(screen));
    FRunning = true;
    FStart.reset();
    IsMouseUp = false;
    FOverlay = QRect(-1, -1, 0, 0);
    FPendingMotion.reset();

    // Read before hiding, because a selection without a result shows the frame again only if it
    // was visible here.
    const bool frameWasShown = FFrame && FFrame->isVisible();
    THiddenWindows hidden(dialogToHide, FMainWindow);
    if (FFrame)
        FFrame->hide();

    std::unique_ptr<IPointerGrab> grab = CreatePointerGrab();
    if (!grab || !GrabPointerWithRetries(*grab, TGrabCursor::Cross)) {
        // The windows are back and FRunning is cleared before the warning, so nothing is left
        // hidden or blocked while it is reported.
        grab.reset();
        hidden.Restore();
        if (FFrame && frameWasShown)
            FFrame->show();
        FRunning = false;
        ReportPointerRefused();
        return std::nullopt;
    }

    QEventLoop loop;
    FLoop = &loop;
    // FLoop is set before this, since the handler ends the selection through it.
    grab->SetEventHandler([this](const TPointerEvent& event) { HandlePointer(event); });
    QTimer keepOnTop;
    keepOnTop.setInterval(kKeepOnTopMs);
    connect(&keepOnTop, &QTimer::timeout, this, [this] {
        if (FOverlayWindow && FOverlayWindow->isVisible())
            FOverlayWindow->raise();
    });
    keepOnTop.start();
    Q_EMIT SelectionStarted();
    // A slot of the signal may already have brought the whole drag. A quit before exec has no
    // effect, so exec would then wait for a release that has passed.
    if (!IsMouseUp)
        loop.exec();
    // The loop is local, so the pointer must not stay behind for the destructor or a later release
    // to use.
    FLoop = nullptr;
    keepOnTop.stop();
    grab->Release();
    grab.reset();

    std::optional<QRect> area;
    // A loop that ended without an accepted release leaves the area empty, and Conclude then only
    // restores the windows.
    if (IsMouseUp)
        area = AreaFromSelection(FOverlay);
    if (FOverlayWindow)
        FOverlayWindow->hide();
    Conclude(area, frameWasShown, hidden);
    return area;
}

std::optional<QRect>
TAreaSelectionTool::RunPictureSelection(QWidget* dialogToHide,
                                        std::unique_ptr<IScreenGrabber> screen) {
    FRunning = true;
    IsMouseUp = false;
    const bool frameWasShown = FFrame && FFrame->isVisible();
    // Out of the picture before the cast starts.
    THiddenWindows hidden(dialogToHide, FMainWindow);
    if (FFrame)
        FFrame->hide();
    QString error;
    const std::optional<QImage> picture = CaptureScreenCastPicture(std::move(screen), error);
    if (!picture) {
        // Restores first, so that the message box's parent is back before the box opens.
        Conclude(std::nullopt, frameWasShown, hidden);
        ShowMessageBox(dialogToHide, QStringLiteral("Marowen"),
                       ScreenPictureFailedMsg + u'\n' + InterfaceMessage(error),
                       QMessageBox::Warning);
        return std::nullopt;
    }
    TPictureSelectionWindow window(*picture);
    connect(&window, &TPictureSelectionWindow::Waiting, this,
            &TAreaSelectionTool::SelectionStarted);
    const std::optional<QRect> overlay = window.Run();
    std::optional<QRect> area;
    // Sets the same members as an accepted release under the pointer grab, so the outcome can be
    // read from them either way.
    if (overlay) {
        IsMouseUp = true;
        FOverlay = *overlay;
        area = AreaFromSelection(*overlay);
    }
    Conclude(area, frameWasShown, hidden);
    return area;
}

void TAreaSelectionTool::Conclude(const std::optional<QRect>& area, bool frameWasShown,
                                  THiddenWindows& hidden) {
    if (area) {
        if (IAreaFields* fields = AreaFieldsTarget())
            fields->SetArea(*area);
        // Placed while still hidden, so the frame does not appear at its old position first.
        if (FFrame)
            FFrame->PlaceAround(*area);
    }
    hidden.Restore();
    // A new area shows the frame even if it was hidden before.
    if (FFrame && (area || frameWasShown))
        FFrame->show();
    FRunning = false;
}

void TAreaSelectionTool::HandlePointer(const TPointerEvent& event) {
    switch (event.Kind) {
    case TPointerEvent::Motion:
        // Movements come in bursts; the overlay follows the last one.
        if (!FPendingMotion)
            QTimer::singleShot(0, this, &TAreaSelectionTool::TrackPending);
        FPendingMotion = event.Position;
        break;
    case TPointerEvent::Press:
        // Drains the earlier motion before the start point is set, so that it is not taken later
        // for part of the drag.
        TrackPending();
        FormMouseDown(event.Position);
        break;
    case TPointerEvent::Release:
        TrackPending();
        FormMouseUp(event.Position);
        break;
    }
}

void TAreaSelectionTool::TrackPending() {
    // A press or release may have used up the position before the timer fires.
    if (!FPendingMotion)
        return;
    const QPoint cursor = *FPendingMotion;
    FPendingMotion.reset();
    Track(cursor);
}

void TAreaSelectionTool::Track(const QPoint& cursor) {
    // Nothing moves the overlay before the press or after the accepted release, so FOverlay is
    // final when the loop ends.
    if (!FStart || IsMouseUp)
        return;
    FOverlay = SelectionOverlayRect(*FStart, cursor);
    if (FOverlayWindow)
        FOverlayWindow->ShowOver(FOverlay);
}

void TAreaSelectionTool::FormMouseDown(const QPoint& cursor) {
    // After a refused release the first start point stays, and a further press continues from that
    // corner.
    if (FStart)
        return;
    FStart = cursor;
    Track(cursor);
}

void TAreaSelectionTool::FormMouseUp(const QPoint& cursor) {
    // A release before any press (a button held when the selection began) starts nothing.
    if (!FStart)
        return;
    // From (100, 100), a release at (100, 300) has no width: the grab and the loop carry on and
    // wait for another release.
    if (!ReleaseEndsSelection(*FStart, cursor))
        return;
    // Has to run before IsMouseUp is set, as Track returns early from then on and the final corner
    // would be lost.
    Track(cursor);
    IsMouseUp = true;
    if (FLoop)
        FLoop->quit();
}
