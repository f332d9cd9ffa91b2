#pragma once

#include <QWidget>

class QLabel;

// The translucent grey overlay over the area being selected, with its size read-out in the
// middle. It never takes the focus. UI thread only.
class TFmSelectArea : public QWidget {
    Q_OBJECT
public:
    explicit TFmSelectArea(QWidget* parent = nullptr);
    ~TFmSelectArea() override;

    // Covers `rect` (screen pixels), shows its size in the read-out and comes to the top.
    void ShowOver(const QRect& rect);

    QLabel* LabelSize;

protected:
    void resizeEvent(QResizeEvent* e) override;
};
