#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QWidget>
#include <optional>

class QEventLoop;

// The area selection where nothing shows through a window (Wayland): a full-screen window
// that paints the screen's last captured picture and, while the left button is dragged over
// it, the grey size overlay with its read-out, as the overlay window does on X11. Positions
// are converted from the window's logical units into the picture's pixels, which are the
// screen's pixels of a recording. Escape, a right click or closing the window cancels.
// UI thread only.
class TPictureSelectionWindow : public QWidget {
    Q_OBJECT
public:
    explicit TPictureSelectionWindow(const QImage& picture, QWidget* parent = nullptr);
    ~TPictureSelectionWindow() override;

    // Shows the window full screen and waits: the overlay's rectangle when a drag ended (the
    // dragged rectangle grown by 2 pixels on every side, in the picture's pixels), nothing
    // when cancelled. The window is hidden again before it returns.
    std::optional<QRect> Run();

    const QImage& Picture() const { return FPicture; }
    // The overlay as it stands, in the picture's pixels; empty before the press.
    QRect Overlay() const { return FOverlay; }

Q_SIGNALS:
    // The window is shown and waits for the press.
    void Waiting();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QPoint PictureAt(const QPointF& position) const;
    void Track(const QPoint& cursor);
    void Finish(bool selected);

    QImage FPicture;
    std::optional<QPoint> FStart;
    QRect FOverlay;
    bool FSelected = false;
    QEventLoop* FLoop = nullptr;
};
