#pragma once

#include <QColor>
#include <QWidget>

class QTimer;

// The blinking two-pixel ring drawn just outside the recorded area. It never takes the focus
// and no window manager decorates it. UI thread only.
class TFmRecordBorder : public QWidget {
    Q_OBJECT
public:
    static const QColor clBlue;
    static const QColor clRed;

    explicit TFmRecordBorder(QWidget* parent = nullptr);
    ~TFmRecordBorder() override;

    // Shapes the window into a ring two pixels wide along the edges of its current size. Call
    // after placing it at the recorded rectangle's left - 2, top - 2 with its width and height
    // + 4, so that the ring lies just outside the recorded pixels.
    void SetWinRect();

    // The colour now drawn.
    QColor Color() const { return FColor; }

    // Blinks: 500 ms while recording, 2000 ms while paused.
    QTimer* TimerBorderColor;

protected:
    void paintEvent(QPaintEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void FormShow();
    void FormHide();
    void TimerBorderColorTimer();

    QColor FColor;
};
