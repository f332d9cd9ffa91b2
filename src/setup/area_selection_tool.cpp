#include "setup/area_selection_tool.h"

#include "platform/pointer_grab.h"
#include "setup/area_fields.h"
#include "setup/area_frame.h"
#include "setup/area_selection.h"
#include "setup/area_tools.h"
#include "setup/fm_select_area.h"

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
    if (FRunning)
        return std::nullopt;
    FRunning = true;
    FStart.reset();
    IsMouseUp = false;
    FOverlay = QRect(-1, -1, 0, 0);
    FPendingMotion.reset();

    const bool frameWasShown = FFrame && FFrame->isVisible();
    THiddenWindows hidden(dialogToHide, FMainWindow);
    if (FFrame)
        FFrame->hide();

    std::unique_ptr<IPointerGrab> grab = CreatePointerGrab();
    if (!grab || !GrabPointerWithRetries(*grab, TGrabCursor::Cross)) {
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
    grab->SetEventHandler([this](const TPointerEvent& event) { HandlePointer(event); });
    QTimer keepOnTop;
    keepOnTop.setInterval(kKeepOnTopMs);
    connect(&keepOnTop, &QTimer::timeout, this, [this] {
        if (FOverlayWindow && FOverlayWindow->isVisible())
            FOverlayWindow->raise();
    });
    keepOnTop.start();
    Q_EMIT SelectionStarted();
    if (!IsMouseUp)
        loop.exec();
    FLoop = nullptr;
    keepOnTop.stop();
    grab->Release();
    grab.reset();

    std::optional<QRect> area;
    if (IsMouseUp)
        area = AreaFromSelection(FOverlay);
    if (FOverlayWindow)
        FOverlayWindow->hide();
    if (area) {
        if (IAreaFields* fields = AreaFieldsTarget())
            fields->SetArea(*area);
        if (FFrame)
            FFrame->PlaceAround(*area);
    }
    hidden.Restore();
    if (FFrame && (area || frameWasShown))
        FFrame->show();
    FRunning = false;
    return area;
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
    if (!FPendingMotion)
        return;
    const QPoint cursor = *FPendingMotion;
    FPendingMotion.reset();
    Track(cursor);
}

void TAreaSelectionTool::Track(const QPoint& cursor) {
    if (!FStart || IsMouseUp)
        return;
    FOverlay = SelectionOverlayRect(*FStart, cursor);
    if (FOverlayWindow)
        FOverlayWindow->ShowOver(FOverlay);
}

void TAreaSelectionTool::FormMouseDown(const QPoint& cursor) {
    if (FStart)
        return;
    FStart = cursor;
    Track(cursor);
}

void TAreaSelectionTool::FormMouseUp(const QPoint& cursor) {
    // A release before any press (a button held when the selection began) starts nothing.
    if (!FStart)
        return;
    if (!ReleaseEndsSelection(*FStart, cursor))
        return;
    Track(cursor);
    IsMouseUp = true;
    if (FLoop)
        FLoop->quit();
}
