#include "app/program_icon.h"

#include <QPainter>
#include <QPixmap>

QIcon ProgramIcon() {
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal s = size;
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x30, 0x36, 0x40));
        p.drawRoundedRect(QRectF(0, s * 0.1, s, s * 0.8), s * 0.12, s * 0.12);
        p.setBrush(QColor(0xE0, 0x30, 0x30));
        p.drawEllipse(QPointF(s / 2, s / 2), s * 0.24, s * 0.24);
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}
