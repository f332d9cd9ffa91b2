#pragma once

#include <QSlider>

// The position bar: a horizontal slider that can also mark a selection (the segment) on its
// groove. UI thread only.
class TRingTrackBar : public QSlider {
    Q_OBJECT
public:
    explicit TRingTrackBar(QWidget* parent = nullptr);

    void SetSelection(int AStart, int AEnd);
    int SelStart() const { return FSelStart; }
    int SelEnd() const { return FSelEnd; }
    void SetShowSelRange(bool AShow);
    bool ShowSelRange() const { return FShowSelRange; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int FSelStart = 0;
    int FSelEnd = 0;
    bool FShowSelRange = false;
};
