#include "control/fm_camera_preview.h"

#include <QCloseEvent>
#include <QPainter>

TFmCameraPreview::TFmCameraPreview(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setWindowTitle(QStringLiteral("Marowen"));
    // Closing it during a recording, with the main window hidden, must not end the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    setAttribute(Qt::WA_OpaquePaintEvent);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    setPalette(p);
    setAutoFillBackground(true);
    SetClientSize(QSize(320, 240));
}

TFmCameraPreview::~TFmCameraPreview() = default;

void TFmCameraPreview::SetClientSize(const QSize& size) {
    setFixedSize(size);
}

void TFmCameraPreview::ShowPicture(const QImage& picture) {
    FPicture = picture;
    update();
}

void TFmCameraPreview::ClearPicture() {
    FPicture = QImage();
    update();
}

void TFmCameraPreview::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (!FPicture.isNull())
        p.drawImage(QPoint(0, 0), FPicture);
}

void TFmCameraPreview::closeEvent(QCloseEvent* e) {
    e->accept(); // hidden at once; the recording is stopped by who listens
    Q_EMIT CloseRequested();
}
