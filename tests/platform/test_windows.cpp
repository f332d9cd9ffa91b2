/*
 * Provides windows with known or changing pictures and the waiting and pixel helpers that go with
 * them. What a window shows reaches the screen some time after the call, so ShowAndWait and
 * MoveAndWait poll through WaitUntil, which serves Qt's events between checks; without that the
 * window would never paint. ScreenShows grabs a single pixel and reads it with PixelOf.
 * MovePointer uses a short-lived X connection of its own.
 */
#include "test_windows.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>

const QColor TQuadrantWindow::TopLeft(200, 40, 40);
const QColor TQuadrantWindow::TopRight(40, 200, 40);
const QColor TQuadrantWindow::BottomLeft(40, 40, 200);
const QColor TQuadrantWindow::BottomRight(220, 220, 60);

TQuadrantWindow::TQuadrantWindow(const QRect& geometry)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint) {
    setGeometry(geometry);
}

QColor TQuadrantWindow::ColourAt(int x, int y) const {
    // Halves are rounded down as in paintEvent, so both agree for odd sizes: at width 5 columns 0
    // and 1 are left, 2 to 4 right.
    const bool right = x >= width() / 2, bottom = y >= height() / 2;
    return bottom ? (right ? BottomRight : BottomLeft) : (right ? TopRight : TopLeft);
}

void TQuadrantWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int w = width() / 2, h = height() / 2;
    p.fillRect(0, 0, w, h, TopLeft);
    p.fillRect(w, 0, width() - w, h, TopRight);
    p.fillRect(0, h, w, height() - h, BottomLeft);
    p.fillRect(w, h, width() - w, height() - h, BottomRight);
}

bool TQuadrantWindow::ShowAndWait(IScreenGrabber& grabber) {
    show();
    raise();
    if (!QTest::qWaitForWindowExposed(this))
        return false;
    const QRect g = geometry();
    return WaitUntil([&] {
        raise(); // other programs' windows may come and go on the shared test screen
        // Two opposite corners, each a little inside the edge, show that the whole window is
        // painted and uncovered there.
        return ScreenShows(grabber, g.left() + 2, g.top() + 2, TopLeft) &&
               ScreenShows(grabber, g.right() - 2, g.bottom() - 2, BottomRight);
    });
}

bool TQuadrantWindow::MoveAndWait(IWindowQueries& windows, const QPoint& topLeft) {
    move(topLeft);
    return WaitUntil([&] {
        TScreenRect r;
        // Asks the X server's view of the window; Qt's own geometry may change before the move has
        // happened.
        return windows.WindowRect(Handle(), r) && r.Left == topLeft.x() && r.Top == topLeft.y();
    });
}

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    // The condition is checked before the time, so one that already holds succeeds at once.
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return true;
}

QColor PixelOf(const TGrabbedImage& image, int x, int y) {
    // Pixels lie as blue, green, red and a fourth byte that is ignored. The caller keeps x and y
    // within the image.
    const uint8_t* p = image.Data + int64_t(y) * image.BytesPerLine + int64_t(x) * 4;
    return QColor(p[2], p[1], p[0]);
}

bool ScreenShows(IScreenGrabber& grabber, int x, int y, const QColor& colour) {
    TGrabbedImage image;
    return grabber.Grab({x, y, 1, 1}, image) && image.Data && PixelOf(image, 0, 0) == colour;
}

// Showing a window makes Qt talk to the session bus, whose library keeps a read buffer until
// the process ends; that is not a leak of ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}

TNoiseWindow::TNoiseWindow(const QRect& geometry)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint),
      FImage(geometry.size(), QImage::Format_RGB32) {
    setGeometry(geometry);
    connect(&FTimer, &QTimer::timeout, this, [this] {
        auto* bits = reinterpret_cast<quint32*>(FImage.bits());
        // Fills the image as 32-bit words, hence the byte size divided by 4.
        QRandomGenerator::global()->fillRange(bits, FImage.sizeInBytes() / 4);
        update();
    });
    FTimer.start(40);
}

void TNoiseWindow::paintEvent(QPaintEvent*) {
    QPainter(this).drawImage(0, 0, FImage);
}

// Last: Xlib's macros clash with Qt's names. Moved through Xlib rather than a helper program:
// starting a process from a threaded test confuses the thread checker.
#include <X11/Xlib.h>

bool MovePointer(int x, int y) {
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    // With no source window the move is unconditional, and x and y count from the root window's
    // corner.
    XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, x, y);
    // Waits until the server has handled the move, so the pointer is in place on return.
    XSync(display, False);
    XCloseDisplay(display);
    return true;
}
