/*
 * Shows the recording area as a blinking ring and lets the user drag it. The window is larger than
 * the area by the ring's width on each side, and a mask cuts out the middle. Callers speak in
 * screen pixels, which are converted to window coordinates on the way in and back on the way out.
 * Mouse events go through FDrag, and the release passes the new top-left to the area fields, with
 * WndIsDrag keeping that change from moving the frame again.
 */
#include "setup/area_frame.h"

#include "setup/area_fields.h"
#include "setup/area_tools.h"
#include "widgets/screen_geometry.h"

#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QTimer>

const QColor TAreaFrame::clFuchsia(255, 0, 255);
const QColor TAreaFrame::clGreen(0, 160, 0);

TAreaFrame::TAreaFrame(QWidget* parent) : QWidget(parent), FColor(clFuchsia) {
    ApplyToolWindowTraits(this);
    setWindowTitle(QStringLiteral("Marowen"));
    setCursor(Qt::SizeAllCursor);
    setWindowOpacity(192.0 / 255.0); // where a compositor blends windows
    setGeometry(FrameRectAround(QRect(100, 50, 320, 240)));
    SetWinRect();
    TimerBorderColor = new QTimer(this);
    TimerBorderColor->setInterval(1000);
    connect(TimerBorderColor, &QTimer::timeout, this, &TAreaFrame::TimerBorderColorTimer);
}

TAreaFrame::~TAreaFrame() {}

void TAreaFrame::SetWinRect() {
    const QRect outer(0, 0, width(), height());
    // With a ring width of 2, a 324 x 244 window leaves a hole of 320 x 240. The hole is no part
    // of the window, so clicks there reach what lies beneath.
    const QRect inner =
        outer.adjusted(FrameRingWidth, FrameRingWidth, -FrameRingWidth, -FrameRingWidth);
    setMask(QRegion(outer).subtracted(QRegion(inner)));
    update();
}

// Areas are in screen pixels; the window and its ring are in window coordinates, so that on
// a scaled desktop the ring lies around the area rather than on it.
void TAreaFrame::PlaceAround(const QRect& area) {
    setGeometry(FrameRectAround(WindowRectFromPixels(area)));
    SetWinRect();
}

void TAreaFrame::MoveAreaTopLeft(int left, int top) {
    if (WndIsDrag)
        return;
    // The window starts one ring width left of and above the area: with a ring of 2, window point
    // 100, 50 puts the frame at 98, 48.
    move(WindowPointFromPixels(QPoint(left, top)) - QPoint(FrameRingWidth, FrameRingWidth));
}

void TAreaFrame::ResizeArea(int width, int height) {
    // The conversion takes a whole rectangle, so the area's present position goes in with the new
    // size; only the resulting size is used and the frame stays where it is.
    const QPoint areaTopLeft = PixelPointFromWindow(AreaInsideFrame(geometry()).topLeft());
    const QSize size = WindowRectFromPixels(QRect(areaTopLeft, QSize(width, height))).size();
    resize(size.width() + 2 * FrameRingWidth, size.height() + 2 * FrameRingWidth);
    SetWinRect();
}

QRect TAreaFrame::PixelArea() const {
    return PixelRectFromWindow(AreaInsideFrame(geometry()));
}

void TAreaFrame::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), FColor);
}

void TAreaFrame::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    FormShow();
}

void TAreaFrame::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    FormHide();
}

void TAreaFrame::FormShow() {
    TimerBorderColor->start();
}

void TAreaFrame::FormHide() {
    // FColor is kept, so the frame reappears in the colour it had when hidden.
    TimerBorderColor->stop();
}

void TAreaFrame::TimerBorderColorTimer() {
    raise(); // back above other always-on-top windows, without activation
    FColor = FColor == clFuchsia ? clGreen : clFuchsia;
    update();
}

void TAreaFrame::mousePressEvent(QMouseEvent* e) {
    FDrag.Press(e->buttons(), e->modifiers(), e->globalPosition().toPoint(), pos());
}

void TAreaFrame::mouseMoveEvent(QMouseEvent* e) {
    if (const auto topLeft =
            FDrag.Move(e->buttons(), e->modifiers(), e->globalPosition().toPoint())) {
        WndIsDrag = true;
        move(*topLeft);
    }
}

void TAreaFrame::mouseReleaseEvent(QMouseEvent*) {
    // Clamping comes before the area is read, so the fields receive the position where the frame
    // finally stands. It also runs after a click without a drag, but the fields are then left
    // alone.
    move(ClampedFrameTopLeft(geometry(), ScreenWindowRect()));
    if (WndIsDrag) {
        // Still set while the fields change, so that their change does not move the frame.
        if (IAreaFields* fields = AreaFieldsTarget()) {
            const QPoint area = PixelArea().topLeft();
            fields->SetAreaTopLeft(area.x(), area.y());
        }
    }
    WndIsDrag = false;
    FDrag.Finish();
}
