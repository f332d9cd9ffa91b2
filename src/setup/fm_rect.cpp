/*
 * Draws the blinking frame around a recording area as a window whose middle is cut out, and lets
 * the user drag it. Areas come in and go out in screen pixels, while the window's own geometry is
 * in window coordinates and larger by the ring on each side. Dragging moves the frame first and
 * reports the area to the fields on release; WndIsDrag keeps the fields' answer from moving the
 * frame again.
 */
#include "setup/fm_rect.h"

#include "setup/area_fields.h"
#include "setup/area_tools.h"
#include "widgets/screen_geometry.h"

#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QTimer>

TFmRect* FmRect = nullptr;

const QColor TFmRect::clFuchsia(255, 0, 255);
const QColor TFmRect::clGreen(0, 160, 0);

TFmRect::TFmRect(QWidget* parent) : QWidget(parent), FColor(clFuchsia) {
    ApplyToolWindowTraits(this);
    setWindowTitle(QStringLiteral("Marowen"));
    setCursor(Qt::SizeAllCursor);
    setWindowOpacity(192.0 / 255.0); // where a compositor blends windows
    setGeometry(FrameRectAround(QRect(100, 50, 320, 240)));
    SetWinRect();
    TimerBorderColor = new QTimer(this);
    TimerBorderColor->setInterval(1000);
    connect(TimerBorderColor, &QTimer::timeout, this, &TFmRect::TimerBorderColorTimer);
}

TFmRect::~TFmRect() {
    // The global is cleared only when it still points here, so destroying one frame does not drop
    // another that has taken its place.
    if (FmRect == this)
        FmRect = nullptr;
}

void TFmRect::SetWinRect() {
    const QRect outer(0, 0, width(), height());
    const QRect inner =
        outer.adjusted(FrameRingWidth, FrameRingWidth, -FrameRingWidth, -FrameRingWidth);
    // The mask leaves just the ring, so the screen shows through the middle and clicks there reach
    // the windows below. It does not follow the window's size and has to be set anew after each
    // resize.
    setMask(QRegion(outer).subtracted(QRegion(inner)));
    update();
}

// Areas are in screen pixels; the window and its ring are in window coordinates, so that on
// a scaled desktop the ring lies around the area rather than on it.
void TFmRect::PlaceAround(const QRect& area) {
    setGeometry(FrameRectAround(WindowRectFromPixels(area)));
    SetWinRect();
}

void TFmRect::MoveAreaTopLeft(int left, int top) {
    if (WndIsDrag)
        return;
    // The area's corner lies one ring width inside the window's, hence the subtraction after the
    // conversion.
    move(WindowPointFromPixels(QPoint(left, top)) - QPoint(FrameRingWidth, FrameRingWidth));
}

void TFmRect::ResizeArea(int width, int height) {
    // The size is converted together with the area's present position rather than alone, then
    // widened by the ring on both sides: 100 becomes 100 plus twice the ring width.
    const QPoint areaTopLeft = PixelPointFromWindow(AreaInsideFrame(geometry()).topLeft());
    const QSize size = WindowRectFromPixels(QRect(areaTopLeft, QSize(width, height))).size();
    resize(size.width() + 2 * FrameRingWidth, size.height() + 2 * FrameRingWidth);
    SetWinRect();
}

QRect TFmRect::PixelArea() const {
    return PixelRectFromWindow(AreaInsideFrame(geometry()));
}

void TFmRect::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), FColor);
}

void TFmRect::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    FormShow();
}

void TFmRect::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    FormHide();
}

void TFmRect::FormShow() {
    TimerBorderColor->start();
}

void TFmRect::FormHide() {
    TimerBorderColor->stop();
}

void TFmRect::TimerBorderColorTimer() {
    // Runs once a second while the frame is visible, and also switches between the two colours.
    raise(); // back above other always-on-top windows, without activation
    FColor = FColor == clFuchsia ? clGreen : clFuchsia;
    update();
}

void TFmRect::mousePressEvent(QMouseEvent* e) {
    FDrag.Press(e->buttons(), e->modifiers(), e->globalPosition().toPoint(), pos());
}

void TFmRect::mouseMoveEvent(QMouseEvent* e) {
    if (const auto topLeft =
            FDrag.Move(e->buttons(), e->modifiers(), e->globalPosition().toPoint())) {
        WndIsDrag = true;
        move(*topLeft);
    }
}

void TFmRect::mouseReleaseEvent(QMouseEvent*) {
    // Done on every release, even after a plain click, and before the area is read, so the fields
    // receive the position after clamping.
    move(ClampedFrameTopLeft(geometry(), ScreenWindowRect()));
    if (WndIsDrag) {
        // Still set while the fields change, so that their change does not move the frame.
        if (IAreaFields* fields = AreaFieldsTarget()) {
            const QPoint area = PixelArea().topLeft();
            fields->SetAreaTopLeft(area.x(), area.y());
        }
    }
    // Cleared only after the fields have been told; from here on MoveAreaTopLeft obeys them again.
    WndIsDrag = false;
    FDrag.Finish();
}
