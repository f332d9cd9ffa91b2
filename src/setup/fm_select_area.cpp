#include "setup/fm_select_area.h"

#include "setup/area_selection.h"
#include "setup/area_tools.h"
#include "widgets/screen_geometry.h"

#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QResizeEvent>

TFmSelectArea::TFmSelectArea(QWidget* parent) : QWidget(parent) {
    ApplyToolWindowTraits(this);
    setWindowTitle(QStringLiteral("Marowen"));
    setWindowOpacity(128.0 / 255.0); // where a compositor blends windows
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(128, 128, 128));
    setPalette(palette);
    setAutoFillBackground(true);

    LabelSize = new QLabel(this);
    LabelSize->setAlignment(Qt::AlignCenter);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(21);
    font.setBold(true);
    LabelSize->setFont(font);
    QPalette labelPalette = LabelSize->palette();
    labelPalette.setColor(QPalette::WindowText, QColor(255, 0, 0));
    LabelSize->setPalette(labelPalette);

    setGeometry(-1, -1, 0, 0);
}

TFmSelectArea::~TFmSelectArea() {}

void TFmSelectArea::ShowOver(const QRect& rect) {
    // The read-out says screen pixels; the window lies over them.
    setGeometry(WindowRectFromPixels(rect));
    LabelSize->setText(SizeReadOut(rect.size()));
    if (!isVisible())
        show();
    raise();
}

void TFmSelectArea::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // No layout: it would give the overlay a minimum size, and the overlay must take any.
    LabelSize->setGeometry(rect());
}
