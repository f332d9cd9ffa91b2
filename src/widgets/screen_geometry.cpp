/*
 * Converts points and rectangles between screen pixels and Qt's window coordinates, and finds
 * monitor rectangles in pixels. A conversion looks up the screen holding the point, keeps that
 * screen's top-left fixed and scales the distance from it. A rectangle is scaled as a whole by the
 * screen of its top-left corner, even if it reaches onto another. Without a screen, or at ratio 1,
 * the input comes back unchanged.
 */
#include "widgets/screen_geometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace {

// A Qt screen's rectangle in screen pixels: its top-left as Qt reports it, its size scaled.
QRect PixelGeometry(const QScreen* screen) {
    const QRect g = screen->geometry();
    const qreal ratio = screen->devicePixelRatio();
    // A 1280x720 screen at (1920,0) with ratio 1.5 becomes 1920x1080, still at (1920,0).
    return QRect(g.topLeft(),
                 QSize(int(std::lround(g.width() * ratio)), int(std::lround(g.height() * ratio))));
}

// The screen whose rectangle (in pixels, or in window coordinates) holds the point; the
// primary screen when none does.
const QScreen* ScreenAt(const QPoint& point, bool inPixels) {
    for (const QScreen* s : QGuiApplication::screens())
        if ((inPixels ? PixelGeometry(s) : s->geometry()).contains(point))
            return s;
    // Window coordinates have gaps between scaled screens: 3840 pixels at ratio 2 cover x 0 to
    // 1919, so 2500 can lie on no screen.
    return QGuiApplication::primaryScreen();
}

int Scaled(int distance, qreal factor) {
    // Rounds to the nearest, halves away from zero: 5 pixels at ratio 2 give 3, which convert back
    // to 6.
    return int(std::lround(distance * factor));
}

} // namespace

QPoint WindowPointFromPixels(const QPoint& pixels) {
    const QScreen* s = ScreenAt(pixels, true);
    if (!s || s->devicePixelRatio() == 1.0)
        return pixels;
    const QPoint origin = s->geometry().topLeft();
    const qreal ratio = s->devicePixelRatio();
    const QPoint d = pixels - origin;
    // On a screen at (3840,0) with ratio 2, pixel (4040,100) is (200,100) from the origin and
    // becomes (3940,50).
    return origin + QPoint(Scaled(d.x(), 1 / ratio), Scaled(d.y(), 1 / ratio));
}

QRect WindowRectFromPixels(const QRect& pixels) {
    const QScreen* s = ScreenAt(pixels.topLeft(), true);
    if (!s || s->devicePixelRatio() == 1.0)
        return pixels;
    const qreal ratio = s->devicePixelRatio();
    return QRect(WindowPointFromPixels(pixels.topLeft()),
                 QSize(Scaled(pixels.width(), 1 / ratio), Scaled(pixels.height(), 1 / ratio)));
}

QPoint PixelPointFromWindow(const QPoint& window) {
    const QScreen* s = ScreenAt(window, false);
    if (!s || s->devicePixelRatio() == 1.0)
        return window;
    const QPoint origin = s->geometry().topLeft();
    const qreal ratio = s->devicePixelRatio();
    const QPoint d = window - origin;
    return origin + QPoint(Scaled(d.x(), ratio), Scaled(d.y(), ratio));
}

QRect PixelRectFromWindow(const QRect& window) {
    const QScreen* s = ScreenAt(window.topLeft(), false);
    if (!s || s->devicePixelRatio() == 1.0)
        return window;
    const qreal ratio = s->devicePixelRatio();
    return QRect(PixelPointFromWindow(window.topLeft()),
                 QSize(Scaled(window.width(), ratio), Scaled(window.height(), ratio)));
}

QRect ScreenPixelRect() {
    // Only on X11 are Qt's windows on the display that the platform reads.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        const TScreenRect monitor = PrimaryScreenRect();
        if (monitor.Width > 0 && monitor.Height > 0)
            return QRect(monitor.Left, monitor.Top, monitor.Width, monitor.Height);
    }
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? PixelGeometry(s) : QRect();
}

QRect MonitorPixelRectFor(const QRect& pixels) {
    QRect best = ScreenPixelRect();
    qint64 bestShare = 0;
    for (const QScreen* s : QGuiApplication::screens()) {
        const QRect monitor = PixelGeometry(s);
        const QRect shared = monitor.intersected(pixels);
        // Disjoint rectangles share an empty one, so their share is 0 and the fallback stays;
        // between equal shares the earlier screen wins.
        const qint64 share = qint64(shared.width()) * shared.height();
        if (share > bestShare) {
            best = monitor;
            bestShare = share;
        }
    }
    return best;
}

QRect ScreenWindowRect() {
    return WindowRectFromPixels(ScreenPixelRect());
}
