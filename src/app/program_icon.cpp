/*
 * Paints the icon at six pixel sizes, every measure being a fraction of the size, so that each
 * pixmap is drawn for its own size and not scaled from another.
 */
#include "app/program_icon.h"

#include <QPainter>
#include <QPixmap>

QIcon ProgramIcon(TIconState state) {
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal s = size;
        const QPointF centre(s / 2, s / 2);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x30, 0x36, 0x40));
        p.drawRoundedRect(QRectF(0, s * 0.1, s, s * 0.8), s * 0.12, s * 0.12);
        switch (state) {
        case TIconState::Recording:
            // The white disc goes under the red one: at size 64 their radii are 21.76 and 15.36,
            // which leaves a ring 6.4 wide.
            p.setBrush(Qt::white);
            p.drawEllipse(centre, s * 0.34, s * 0.34);
            [[fallthrough]];
        case TIconState::Idle:
            p.setBrush(QColor(0xE0, 0x30, 0x30));
            p.drawEllipse(centre, s * 0.24, s * 0.24);
            break;
        case TIconState::Paused:
            p.setBrush(Qt::white);
            p.drawRect(QRectF(s * 0.30, s * 0.28, s * 0.14, s * 0.44));
            p.drawRect(QRectF(s * 0.56, s * 0.28, s * 0.14, s * 0.44));
            break;
        }
        // The painter must let go of the pixmap before the icon takes it.
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}
