/*
 * Runs a drag selection over a still picture. Run shows the window and waits in a nested event
 * loop, while the mouse and key handlers set the start point, stretch the overlay and at last call
 * Finish, which quits that loop. A set FStart means a drag has begun, and painting and mouse
 * handling both depend on it. FOverlay is kept in picture pixels and converted to window units
 * only for drawing.
 */
#include "setup/picture_selection_window.h"

#include "setup/area_selection.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QFont>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>

TPictureSelectionWindow::TPictureSelectionWindow(const QImage& picture, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), FPicture(picture) {
    setWindowTitle(QStringLiteral("Marowen"));
    // Qt does not clear the background under this attribute, so paintEvent has to cover the whole
    // window; stretching the picture over rect() does that.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::CrossCursor);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

TPictureSelectionWindow::~TPictureSelectionWindow() {
    if (FLoop)
        FLoop->quit();
}

std::optional<QRect> TPictureSelectionWindow::Run() {
    // A nested call while the loop runs returns nothing and leaves the running drag's state alone.
    if (FLoop)
        return std::nullopt;
    FStart.reset();
    FOverlay = QRect();
    FSelected = false;
    // The picture is the primary monitor's; covering it also where full screen is only a state.
    if (QScreen* primary = QGuiApplication::primaryScreen()) {
        setScreen(primary);
        setGeometry(primary->geometry());
    }
    showFullScreen();
    raise();
    activateWindow();
    QEventLoop loop;
    FLoop = &loop;
    // Queued before the loop starts but delivered by it, so a receiver of Waiting can already end
    // the selection through FLoop.
    QTimer::singleShot(0, this, [this] { Q_EMIT Waiting(); });
    loop.exec();
    FLoop = nullptr;
    hide();
    if (!FSelected)
        return std::nullopt;
    return FOverlay;
}

QPoint TPictureSelectionWindow::PictureAt(const QPointF& position) const {
    return PicturePointFromView(position, QSizeF(size()), FPicture.size());
}

void TPictureSelectionWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(rect()), FPicture);
    if (!FStart)
        return;
    const QRectF overlay = ViewRectFromPicture(FOverlay, QSizeF(size()), FPicture.size());
    // The X11 overlay's grey at half opacity, and its read-out in screen pixels.
    painter.fillRect(overlay, QColor(128, 128, 128, 128));
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(21);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(255, 0, 0));
    painter.drawText(overlay, Qt::AlignCenter, SizeReadOut(FOverlay.size()));
}

void TPictureSelectionWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        Finish(false);
        return;
    }
    // A second left press keeps the first start point, which matters after a release that did not
    // end the selection.
    if (event->button() != Qt::LeftButton || FStart)
        return;
    FStart = PictureAt(event->position());
    Track(*FStart);
}

void TPictureSelectionWindow::mouseMoveEvent(QMouseEvent* event) {
    if (FStart)
        Track(PictureAt(event->position()));
}

void TPictureSelectionWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !FStart)
        return;
    const QPoint cursor = PictureAt(event->position());
    // The overlay takes in the release point before Finish, as Run returns FOverlay.
    Track(cursor);
    // As on X11, a release on the start's column or row does not end the selection.
    if (ReleaseEndsSelection(*FStart, cursor))
        Finish(true);
}

void TPictureSelectionWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape)
        Finish(false);
    else
        QWidget::keyPressEvent(event);
}

void TPictureSelectionWindow::closeEvent(QCloseEvent* event) {
    // Closing counts as cancelling, so Run does not stay in its loop behind a closed window.
    Finish(false);
    QWidget::closeEvent(event);
}

void TPictureSelectionWindow::Track(const QPoint& cursor) {
    FOverlay = SelectionOverlayRect(*FStart, cursor);
    update();
}

void TPictureSelectionWindow::Finish(bool selected) {
    FSelected = selected;
    if (FLoop)
        FLoop->quit();
}
