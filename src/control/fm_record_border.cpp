/*
 * Draws the ring by filling the whole widget with the current colour and letting the window mask
 * cut out the middle. Showing the window restarts the blink from blue and hiding it stops the
 * timer, so the owner only sizes it, calls SetWinRect and shows or hides it.
 */
#include "control/fm_record_border.h"

#include "control/record_window_placement.h"

#include <QPainter>
#include <QRegion>
#include <QTimer>

const QColor TFmRecordBorder::clBlue(0, 0, 255);
const QColor TFmRecordBorder::clRed(255, 0, 0);

namespace {
constexpr int kRingWidth = RecordBorderRingWidth;
}

TFmRecordBorder::TFmRecordBorder(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint),
      FColor(clBlue) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setWindowTitle(QStringLiteral("Marowen"));
    TimerBorderColor = new QTimer(this);
    TimerBorderColor->setInterval(500);
    connect(TimerBorderColor, &QTimer::timeout, this, &TFmRecordBorder::TimerBorderColorTimer);
}

TFmRecordBorder::~TFmRecordBorder() = default;

// The mask is computed from the size at the call, so a later resize needs another call. A 104 by
// 54 window keeps its outer 2 pixels and gets a 100 by 50 hole.
void TFmRecordBorder::SetWinRect() {
    const QRect outer(0, 0, width(), height());
    const QRect inner = outer.adjusted(kRingWidth, kRingWidth, -kRingWidth, -kRingWidth);
    setMask(QRegion(outer).subtracted(QRegion(inner)));
    update();
}

void TFmRecordBorder::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), FColor);
}

void TFmRecordBorder::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    FormShow();
}

void TFmRecordBorder::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    FormHide();
}

void TFmRecordBorder::FormShow() {
    FColor = clBlue;
    update();
    // Runs at the interval set last, which the toolbar changes with the recording phase.
    TimerBorderColor->start();
}

void TFmRecordBorder::FormHide() {
    TimerBorderColor->stop();
}

void TFmRecordBorder::TimerBorderColorTimer() {
    raise(); // keep above other always-on-top windows
    FColor = FColor == clBlue ? clRed : clBlue;
    update();
}
