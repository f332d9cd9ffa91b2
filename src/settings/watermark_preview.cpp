/*
 * Shows a finished picture in a modal window of fixed size. The label is placed by hand, without a
 * layout, so SetPicture has to set the label and the window to the same size.
 */
#include "settings/watermark_preview.h"

#include "settings/watermark_preview_picture.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>

TWatermarkPreview::TWatermarkPreview(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setModal(true);
    Image1 = new QLabel(this);
    Image1->setGeometry(0, 0, WatermarkPreviewWidth, WatermarkPreviewHeight);
    Image1->setAccessibleName(QStringLiteral("Image1"));
    setFixedSize(WatermarkPreviewWidth, WatermarkPreviewHeight);
}

void TWatermarkPreview::SetPicture(const QImage& picture) {
    Image1->setPixmap(QPixmap::fromImage(picture));
    Image1->setGeometry(0, 0, picture.width(), picture.height());
    setFixedSize(picture.size());
}

void TWatermarkPreview::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (const QScreen* s = screen()) {
        const QRect area = s->geometry();
        // Centring includes the title bar and borders: an outer size of 650 x 510 on a 1920 x 1080
        // screen at 0, 0 goes to 635, 285.
        const QSize outer = frameGeometry().size();
        move(area.x() + (area.width() - outer.width()) / 2,
             area.y() + (area.height() - outer.height()) / 2);
    }
}

// A click anywhere on the picture, which is the whole client area, closes the preview.
void TWatermarkPreview::mouseReleaseEvent(QMouseEvent* e) {
    // A widget keeps receiving the mouse while a button is held, so letting go outside the picture
    // does not close the preview.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) {
        accept();
        return;
    }
    QDialog::mouseReleaseEvent(e);
}
