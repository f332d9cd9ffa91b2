/*
 * Lets the user pick a window by pointing at it. RunWindowPicking hides the program's windows,
 * grabs the pointer and waits in a nested loop, while HandlePointer feeds positions to Track,
 * which updates FPicked and moves the frame. The release sets IsMouseUp, which freezes the pick
 * and ends the loop. Afterwards the grab is dropped before the result is saved and the windows
 * return.
 */
#include "setup/window_picker.h"

#include "options/options_error.h"
#include "options/settings_store.h"
#include "platform/pointer_grab.h"
#include "setup/area_frame.h"
#include "setup/area_tools.h"
#include "widgets/message_box.h"

#include <QEventLoop>
#include <QTimer>

namespace {
// How often the frame is checked while the pointer rests: something else (the application
// losing the focus) may have hidden it.
constexpr int kKeepShownMs = 500;
} // namespace

TWindowPicker::TWindowPicker(TSettingsStore& settings, TAreaFrame& frame, QWidget* mainWindow,
                             QWidget* parent)
    : QWidget(parent), FSettings(settings), FFrame(frame), FMainWindow(mainWindow) {
    ApplyToolWindowTraits(this);
    setGeometry(-1, -1, 1, 1);
}

TWindowPicker::~TWindowPicker() {
    if (FLoop)
        FLoop->quit();
}

std::optional<TWindowHandle> TWindowPicker::RunWindowPicking(QWidget* dialogToHide) {
    if (FRunning)
        return std::nullopt;
    FRunning = true;
    IsMouseUp = false;
    FPicked = NoWindow;
    FPendingMotion.reset();

    const bool frameWasShown = FFrame.isVisible();
    const QRect frameWas = FFrame.geometry();
    THiddenWindows hidden(dialogToHide, FMainWindow);
    FFrame.hide();

    // Created on the first picking and kept for later ones; a failed creation is tried again at
    // the next call.
    if (!FWindows)
        FWindows = CreateWindowQueries();
    std::unique_ptr<IPointerGrab> grab = CreatePointerGrab();
    if (!FWindows || !grab || !GrabPointerWithRetries(*grab, TGrabCursor::Arrow)) {
        // The pointer and the windows are given back before the message box opens, and FRunning is
        // cleared so that picking can be tried again.
        grab.reset();
        hidden.Restore();
        if (frameWasShown) {
            FFrame.setGeometry(frameWas);
            FFrame.SetWinRect();
            FFrame.show();
        }
        FRunning = false;
        ReportPointerRefused();
        return std::nullopt;
    }
    MarkOwnWindowsAsOverlays(*FWindows);

    QEventLoop loop;
    FLoop = &loop;
    grab->SetEventHandler([this](const TPointerEvent& event) { HandlePointer(event); });
    if (const auto start = grab->PointerPosition())
        Track(*start);
    QTimer keepShown;
    keepShown.setInterval(kKeepShownMs);
    connect(&keepShown, &QTimer::timeout, this, [this] {
        if (FPicked != NoWindow && !FFrame.isVisible())
            FFrame.show();
    });
    keepShown.start();
    Q_EMIT PickingStarted();
    // A release handled before this point has called quit on a loop that was not running, which
    // has no effect; without the check exec would wait for a release already past.
    if (!IsMouseUp)
        loop.exec();
    FLoop = nullptr;
    keepShown.stop();
    grab->Release();
    grab.reset();

    std::optional<TWindowHandle> picked;
    if (IsMouseUp && FPicked != NoWindow) {
        picked = FPicked;
        FSettings.Values().RecordWindowHandle = int32_t(FPicked);
        // A failed save is only reported: the pick still stands in the settings in memory and is
        // returned.
        try {
            FSettings.Save();
        } catch (const EOptionsError& error) {
            ShowMessageBox(nullptr, QStringLiteral("Marowen"), error.Message, QMessageBox::Warning);
        }
    }
    hidden.Restore();
    if (picked)
        FFrame.show();
    else if (frameWasShown) {
        FFrame.setGeometry(frameWas);
        FFrame.SetWinRect();
        FFrame.show();
    }
    FRunning = false;
    return picked;
}

void TWindowPicker::HandlePointer(const TPointerEvent& event) {
    switch (event.Kind) {
    case TPointerEvent::Motion:
        // Movements come in bursts; the frame follows the last one.
        if (!FPendingMotion)
            QTimer::singleShot(0, this, &TWindowPicker::TrackPending);
        FPendingMotion = event.Position;
        break;
    case TPointerEvent::Press:
        break;
    case TPointerEvent::Release:
        // The pending movement must be tracked before IsMouseUp is set, because Track ignores
        // positions after that. The call still queued then finds nothing pending.
        TrackPending();
        IsMouseUp = true;
        if (FLoop)
            FLoop->quit();
        break;
    }
}

void TWindowPicker::TrackPending() {
    if (!FPendingMotion)
        return;
    const QPoint cursor = *FPendingMotion;
    FPendingMotion.reset();
    Track(cursor);
}

void TWindowPicker::Track(const QPoint& cursor) {
    if (IsMouseUp || !FWindows)
        return;
    const TWindowHandle window = FWindows->WindowAtPoint(cursor.x(), cursor.y());
    // Over no window or one of the program's own, the previous pick and the frame stay as they
    // are.
    if (window == NoWindow || IsOwnWindow(window))
        return;
    // The empty desktop is no window to record: nothing is picked there.
    if (window == FWindows->DesktopWindow()) {
        FPicked = NoWindow;
        FFrame.hide();
        return;
    }
    TScreenRect rect;
    if (!FWindows->WindowRect(window, rect))
        return;
    FPicked = window;
    FFrame.PlaceAround(QRect(rect.Left, rect.Top, rect.Width, rect.Height));
    if (!FFrame.isVisible())
        FFrame.show();
    FFrame.raise();
}
