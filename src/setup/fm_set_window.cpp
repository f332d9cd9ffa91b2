/*
 * Runs window picking: it grabs the pointer, frames the window under it and returns that window
 * when the button is released. RunWindowPicking blocks in a local event loop; pointer events reach
 * HandlePointer, Track updates FPicked and the frame, and the release ends the loop. The dialog
 * and the frame are hidden beforehand and brought back on success and on a refused grab alike. A
 * successful pick is also written to the options.
 */
#include "setup/fm_set_window.h"

#include "options/options.h"
#include "options/options_error.h"
#include "options/options_store.h"
#include "platform/pointer_grab.h"
#include "setup/area_tools.h"
#include "setup/fm_rect.h"
#include "widgets/message_box.h"

#include <QEventLoop>
#include <QTimer>

TFmSetWindow* FmSetWindow = nullptr;

namespace {
// How often the frame is checked while the pointer rests: something else (the application
// losing the focus) may have hidden it.
constexpr int kKeepShownMs = 500;
} // namespace

TFmSetWindow::TFmSetWindow(QWidget* parent) : QWidget(parent) {
    ApplyToolWindowTraits(this);
    setGeometry(-1, -1, 1, 1);
}

TFmSetWindow::~TFmSetWindow() {
    if (FmSetWindow == this)
        FmSetWindow = nullptr;
    if (FLoop)
        FLoop->quit();
}

std::optional<TWindowHandle> TFmSetWindow::RunWindowPicking(QWidget* dialogToHide) {
    // The local loop keeps delivering events, so a second request can arrive during a picking; it
    // is turned away, since both would share the same members.
    if (FRunning)
        return std::nullopt;
    FRunning = true;
    IsMouseUp = false;
    FPicked = NoWindow;
    FPendingMotion.reset();

    // Remembered before anything is hidden, because tracking moves and resizes the frame and an
    // unsuccessful picking has to put it back.
    const bool frameWasShown = FmRect && FmRect->isVisible();
    const QRect frameWas = FmRect ? FmRect->geometry() : QRect();
    THiddenWindows hidden(dialogToHide);
    if (FmRect)
        FmRect->hide();

    if (!FGrabber)
        FGrabber = CreateScreenGrabber();
    std::unique_ptr<IPointerGrab> grab = CreatePointerGrab();
    if (!FGrabber || !grab || !GrabPointerWithRetries(*grab, TGrabCursor::Arrow)) {
        grab.reset();
        hidden.Restore();
        if (FmRect && frameWasShown) {
            FmRect->setGeometry(frameWas);
            FmRect->SetWinRect();
            FmRect->show();
        }
        FRunning = false;
        ReportPointerRefused();
        return std::nullopt;
    }
    MarkOwnWindowsAsOverlays(*FGrabber);

    QEventLoop loop;
    FLoop = &loop;
    grab->SetEventHandler([this](const TPointerEvent& event) { HandlePointer(event); });
    // The window already under the pointer is framed at once, without waiting for the first
    // movement.
    if (const auto start = grab->PointerPosition())
        Track(*start);
    QTimer keepShown;
    keepShown.setInterval(kKeepShownMs);
    connect(&keepShown, &QTimer::timeout, this, [this] {
        if (FPicked != NoWindow && FmRect && !FmRect->isVisible())
            FmRect->show();
    });
    keepShown.start();
    Q_EMIT PickingStarted();
    // A release may already have been handled by now. Its quit would have no effect on a loop that
    // has not started, and exec would then wait for a release that is already past.
    if (!IsMouseUp)
        loop.exec();
    FLoop = nullptr;
    keepShown.stop();
    grab->Release();
    grab.reset();

    std::optional<TWindowHandle> picked;
    // FPicked holds the last window that Track accepted, so releasing over one of the program's
    // own windows still returns the window framed before it.
    if (IsMouseUp && FPicked != NoWindow) {
        picked = FPicked;
        Options().RecordWindowHandle = int32_t(FPicked);
        try {
            SaveOptions();
        } catch (const EOptionsError& error) {
            // A failed save is only reported: the pick stays in the options in memory and is still
            // returned.
            ShowMessageBox(nullptr, QStringLiteral("Marowen"), error.Message, QMessageBox::Warning);
        }
    }
    // The dialog returns first, as its own show handling may change the frame; what follows then
    // decides where the frame ends up.
    hidden.Restore();
    if (FmRect && picked)
        FmRect->show();
    else if (FmRect && frameWasShown) {
        // Tracking may have given the frame another size, so the ring is cut anew for the old
        // geometry.
        FmRect->setGeometry(frameWas);
        FmRect->SetWinRect();
        FmRect->show();
    }
    FRunning = false;
    return picked;
}

void TFmSetWindow::HandlePointer(const TPointerEvent& event) {
    switch (event.Kind) {
    case TPointerEvent::Motion:
        // Movements come in bursts; the frame follows the last one.
        if (!FPendingMotion)
            QTimer::singleShot(0, this, &TFmSetWindow::TrackPending);
        // One timer serves a whole burst: positions (10,10), (12,11) and (15,13) arriving before
        // it fires lead to a single Track at (15,13).
        FPendingMotion = event.Position;
        break;
    case TPointerEvent::Press:
        break;
    case TPointerEvent::Release:
        // The last movement is followed before IsMouseUp is set, because Track ignores everything
        // after that; without this a quick release would pick the window of an earlier position.
        TrackPending();
        IsMouseUp = true;
        if (FLoop)
            FLoop->quit();
        break;
    }
}

void TFmSetWindow::TrackPending() {
    // Empty when a release has already used the position before the queued call arrives.
    if (!FPendingMotion)
        return;
    const QPoint cursor = *FPendingMotion;
    FPendingMotion.reset();
    Track(cursor);
}

void TFmSetWindow::Track(const QPoint& cursor) {
    if (IsMouseUp || !FGrabber)
        return;
    const TWindowHandle window = FGrabber->WindowAtPoint(cursor.x(), cursor.y());
    // Leaving early keeps the previous pick and its frame, so crossing the desktop or an own
    // window does not lose them.
    if (window == NoWindow || IsOwnWindow(window))
        return;
    TScreenRect rect;
    if (!FGrabber->WindowRect(window, rect))
        return;
    // Set only once the rectangle is known, so a window that vanishes between the two queries is
    // not picked.
    FPicked = window;
    if (!FmRect)
        return;
    FmRect->PlaceAround(QRect(rect.Left, rect.Top, rect.Width, rect.Height));
    if (!FmRect->isVisible())
        FmRect->show();
    FmRect->raise();
}

std::optional<TWindowHandle> RunWindowPicking(QWidget* dialogToHide) {
    if (!FmSetWindow)
        return std::nullopt;
    return FmSetWindow->RunWindowPicking(dialogToHide);
}
