#include "setup/area_selection_tool.h"

#include "platform/pointer_grab.h"
#include "setup/area_fields.h"
#include "setup/area_frame.h"
#include "setup/area_selection.h"
#include "setup/area_tools.h"
#include "setup/fm_select_area.h"

#include <QEventLoop>
#include <QTimer>

int SelectStartX = -1;
int SelectStartY = -1;
TAreaSelectionTool* AreaSelectionTool = nullptr;

namespace {
// How often the overlay is put back above other always-on-top windows while the pointer
// rests; movements raise it at once.
constexpr int kKeepOnTopMs = 1000;
} // namespace

TAreaSelectionTool::TAreaSelectionTool(QWidget* parent) : QWidget(parent) {
    ApplyToolWindowTraits(this);
    setCursor(Qt::CrossCursor);
    setGeometry(-1, -1, 1, 1);
}

TAreaSelectionTool::~TAreaSelectionTool() {
    if (AreaSelectionTool == this)
        AreaSelectionTool = nullptr;
    if (FLoop)
        FLoop->quit();
}

std::optional<QRect> TAreaSelectionTool::RunAreaSelection(QWidget* dialogToHide) {
    if (FRunning)
        return std::nullopt;
    FRunning = true;
    SelectStartX = -1;
    SelectStartY = -1;
    IsMouseUp = false;
    FOverlay = QRect(-1, -1, 0, 0);
    FPendingMotion.reset();

    const bool frameWasShown = AreaFrame && AreaFrame->isVisible();
    THiddenWindows hidden(dialogToHide);
    if (AreaFrame)
        AreaFrame->hide();

    std::unique_ptr<IPointerGrab> grab = CreatePointerGrab();
    if (!grab || !GrabPointerWithRetries(*grab, TGrabCursor::Cross)) {
        grab.reset();
        hidden.Restore();
        if (AreaFrame && frameWasShown)
            AreaFrame->show();
        FRunning = false;
        ReportPointerRefused();
        return std::nullopt;
    }

    QEventLoop loop;
    FLoop = &loop;
    grab->SetEventHandler([this](const TPointerEvent& event) { HandlePointer(event); });
    QTimer keepOnTop;
    keepOnTop.setInterval(kKeepOnTopMs);
    connect(&keepOnTop, &QTimer::timeout, this, [] {
        if (FmSelectArea && FmSelectArea->isVisible())
            FmSelectArea->raise();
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
    if (FmSelectArea)
        FmSelectArea->hide();
    if (area) {
        if (IAreaFields* fields = AreaFieldsTarget())
            fields->SetArea(*area);
        if (AreaFrame)
            AreaFrame->PlaceAround(*area);
    }
    hidden.Restore();
    if (AreaFrame && (area || frameWasShown))
        AreaFrame->show();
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
    if (SelectStartX < 0 || IsMouseUp)
        return;
    FOverlay = SelectionOverlayRect(QPoint(SelectStartX, SelectStartY), cursor);
    if (FmSelectArea)
        FmSelectArea->ShowOver(FOverlay);
}

void TAreaSelectionTool::FormMouseDown(const QPoint& cursor) {
    if (SelectStartX >= 0)
        return;
    SelectStartX = cursor.x();
    SelectStartY = cursor.y();
    Track(cursor);
}

void TAreaSelectionTool::FormMouseUp(const QPoint& cursor) {
    // A release before any press (a button held when the selection began) starts nothing.
    if (SelectStartX < 0)
        return;
    const QPoint start(SelectStartX, SelectStartY);
    if (!ReleaseEndsSelection(start, cursor))
        return;
    Track(cursor);
    IsMouseUp = true;
    if (FLoop)
        FLoop->quit();
}

std::optional<QRect> RunAreaSelection(QWidget* dialogToHide) {
    if (!AreaSelectionTool)
        return std::nullopt;
    return AreaSelectionTool->RunAreaSelection(dialogToHide);
}
