#pragma once

#include "setup/area_selection.h"

#include <QColor>
#include <QWidget>

class QTimer;

// The area frame: a blinking ring two pixels wide just outside the area (or window) to be
// recorded. It never takes the focus. Dragged with the left button alone, it moves the area
// and writes the new top-left into the area dialog's fields. UI thread only.
class TAreaFrame : public QWidget {
    Q_OBJECT
public:
    static const QColor clFuchsia;
    static const QColor clGreen;

    explicit TAreaFrame(QWidget* parent = nullptr);
    ~TAreaFrame() override;

    // Shapes the window into the ring along the edges of its current size; call after every
    // change of its size.
    void SetWinRect();
    // Places the frame around an area or window rectangle in screen pixels (its ring 2 window
    // units wide just outside it).
    void PlaceAround(const QRect& area);
    // The area's top-left (screen pixels) changed: the frame follows, unless it is being dragged
    // (the change then comes from the drag itself).
    void MoveAreaTopLeft(int left, int top);
    // The area's size (screen pixels) changed.
    void ResizeArea(int width, int height);
    // The area inside the ring, in screen pixels.
    QRect PixelArea() const;
    // The area inside the ring.
    QRect Area() const { return AreaInsideFrame(geometry()); }
    // The colour now drawn.
    QColor Color() const { return FColor; }

    // Where the desktop places every window (Wayland), the frame would stand wherever the
    // desktop puts it, not around the area, and take the focus: it is then never shown.
    void SetDesktopPlacesWindows(bool places) { FDesktopPlacesWindows = places; }
    void setVisible(bool visible) override {
        QWidget::setVisible(visible && !FDesktopPlacesWindows);
    }

    // Set from the first movement of a drag beyond the threshold until the release.
    bool WndIsDrag = false;
    // Blinks every 1000 ms while the frame is shown.
    QTimer* TimerBorderColor;

protected:
    void paintEvent(QPaintEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    bool FDesktopPlacesWindows = false;
    void FormShow();
    void FormHide();
    void TimerBorderColorTimer();

    QColor FColor;
    TFrameDrag FDrag;
};
