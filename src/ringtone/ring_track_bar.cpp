/*
 * Paints the ordinary slider first and then lays a translucent band over the groove between the
 * selection's two values; the setters only store and ask for a repaint.
 */
#include "ringtone/ring_track_bar.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>

TRingTrackBar::TRingTrackBar(QWidget* parent) : QSlider(Qt::Horizontal, parent) {}

void TRingTrackBar::SetSelection(int AStart, int AEnd) {
    FSelStart = AStart;
    FSelEnd = AEnd;
    update();
}

void TRingTrackBar::SetShowSelRange(bool AShow) {
    FShowSelRange = AShow;
    update();
}

void TRingTrackBar::paintEvent(QPaintEvent* event) {
    QSlider::paintEvent(event);
    if (!FShowSelRange || FSelEnd < FSelStart)
        return;
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    const QRect groove =
        style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, this);
    const QRect handle =
        style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
    // The handle's centre travels the groove less one handle width, so the band's ends use that
    // span: a groove 200 wide with a handle of 20 gives 180 pixels starting at 10.
    const int span = groove.width() - handle.width();
    const int offset = groove.left() + handle.width() / 2;
    auto x = [&](int AValue) {
        return offset + QStyle::sliderPositionFromValue(minimum(), maximum(), AValue, span);
    };
    QPainter painter(this);
    QColor color = palette().color(QPalette::Highlight);
    color.setAlpha(140);
    const int top = groove.center().y() - 3;
    painter.fillRect(QRect(QPoint(x(FSelStart), top), QPoint(x(FSelEnd), top + 6)), color);
}
