#pragma once

#include "platform/screen_grabber.h"
#include "platform/window_queries.h"

#include <QColor>
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <functional>

// A frameless window that no window manager would move, painted in four coloured quadrants.
class TQuadrantWindow : public QWidget {
public:
    static const QColor TopLeft;
    static const QColor TopRight;
    static const QColor BottomLeft;
    static const QColor BottomRight;

    explicit TQuadrantWindow(const QRect& geometry);
    // The colour the window shows at a point of its own.
    QColor ColourAt(int x, int y) const;
    TWindowHandle Handle() { return TWindowHandle(winId()); }
    // Shows it on top and waits until `grabber` sees its colours on the screen.
    bool ShowAndWait(IScreenGrabber& grabber);
    // Moves it and waits until `windows` reports the new place.
    bool MoveAndWait(IWindowQueries& windows, const QPoint& topLeft);

protected:
    void paintEvent(QPaintEvent*) override;
};

// A frameless window of noise that changes 25 times a second, so that an encoder spends its
// bit rate and a file grows quickly.
class TNoiseWindow : public QWidget {
public:
    explicit TNoiseWindow(const QRect& geometry);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QImage FImage;
    QTimer FTimer;
};

// Polls `condition` while serving events, until it holds or `timeoutMs` passes.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 5000);

// The colour of a grabbed picture at (x, y).
QColor PixelOf(const TGrabbedImage& image, int x, int y);

// Whether the screen shows `colour` at the screen point (x, y).
bool ScreenShows(IScreenGrabber& grabber, int x, int y, const QColor& colour);

// Moves the mouse pointer; false without a display.
bool MovePointer(int x, int y);
