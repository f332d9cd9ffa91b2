/*
 * Supplies what the pointer tools share: window traits, recognition of the program's own windows,
 * a pointer grab that retries, and the hiding of the dialog and main window. THiddenWindows hides
 * on construction and restores once, on Restore or on destruction, whichever comes first. Matching
 * and marking native windows works only on Qt's xcb platform, because elsewhere the handles are
 * not X windows.
 */
#include "setup/area_tools.h"

#include "widgets/message_box.h"

#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

namespace {
bool HasNativeXWindows() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// Hides a top-level window without ending a modal dialog's loop (QDialog::hide would).
bool HideNative(QWidget* window) {
    if (!window || !window->isVisible())
        return false;
    if (QWindow* handle = window->windowHandle())
        handle->hide();
    else
        window->hide();
    return true;
}

void ShowNative(QWidget* window) {
    if (!window)
        return;
    if (QWindow* handle = window->windowHandle())
        handle->show();
    else
        window->show();
}

constexpr int kGrabAttempts = 20;
constexpr int kGrabRetryMs = 50;
} // namespace

void ApplyToolWindowTraits(QWidget* window) {
    // Setting the flags hides a window that is already visible, so this belongs before the first
    // show.
    window->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint);
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->setFocusPolicy(Qt::NoFocus);
}

bool IsOwnWindow(TWindowHandle handle) {
    if (handle == NoWindow || !HasNativeXWindows())
        return false;
    const QWidgetList widgets = QApplication::allWidgets();
    // internalWinId only reads the handle, whereas winId would create a native window for each
    // widget asked.
    for (QWidget* widget : widgets)
        if (widget->internalWinId() != 0 && TWindowHandle(widget->internalWinId()) == handle)
            return true;
    return false;
}

void MarkOwnWindowsAsOverlays(IWindowQueries& windows) {
    if (!HasNativeXWindows())
        return;
    const QWidgetList topLevels = QApplication::topLevelWidgets();
    for (QWidget* window : topLevels)
        if (window->internalWinId() != 0)
            windows.MarkAsOwnOverlay(TWindowHandle(window->internalWinId()));
}

bool GrabPointerWithRetries(IPointerGrab& grab, TGrabCursor cursor) {
    for (int attempt = 0; attempt < kGrabAttempts; ++attempt) {
        if (grab.Grab(cursor))
            return true;
        QEventLoop wait;
        QTimer::singleShot(kGrabRetryMs, &wait, &QEventLoop::quit);
        // Timers and repaints go on during the 50 ms, while user input is held back so that no
        // click starts something else between attempts.
        wait.exec(QEventLoop::ExcludeUserInputEvents);
    }
    return false;
}

void ReportPointerRefused() {
    ShowMessageBox(nullptr, QStringLiteral("Marowen"),
                   QStringLiteral("无法使用鼠标：另一个程序正占用着鼠标（例如一个打开的菜单）。"
                                  "请关闭它后再试一次。"),
                   QMessageBox::Warning);
}

THiddenWindows::THiddenWindows(QWidget* dialog, QWidget* mainWindow)
    : FDialog(dialog), FMainWindow(mainWindow) {
    FDialogHidden = HideNative(FDialog);
    // A window passed in both roles is recorded as the dialog only, so it is hidden and shown
    // once.
    if (FMainWindow != FDialog)
        FMainHidden = HideNative(FMainWindow);
}

THiddenWindows::~THiddenWindows() {
    Restore();
}

void THiddenWindows::Restore() {
    if (FRestored)
        return;
    // Turns the destructor's call into a no-op after an explicit Restore.
    FRestored = true;
    // The main window comes first so that the dialog ends up in front. A widget destroyed
    // meanwhile has become null in its QPointer, which ShowNative accepts.
    if (FMainHidden)
        ShowNative(FMainWindow);
    if (FDialogHidden)
        ShowNative(FDialog);
    if (FDialog && FDialog->isVisible()) {
        FDialog->raise();
        FDialog->activateWindow();
    }
}
