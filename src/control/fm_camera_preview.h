#pragma once

#include <QImage>
#include <QWidget>

// Shows every camera picture while a camera recording runs, unscaled at the top-left corner
// of a black client area; closing it stops the recording. A window of its own with a taskbar
// entry and only a close button. UI thread only.
class TFmCameraPreview : public QWidget {
    Q_OBJECT
public:
    explicit TFmCameraPreview(QWidget* parent = nullptr);
    ~TFmCameraPreview() override;

    // The client area becomes this size; the user cannot resize it.
    void SetClientSize(const QSize& size);
    // Shows `picture` (a copy the preview keeps) at (0, 0): a larger one is cut at the right
    // and bottom, a smaller one leaves the rest black.
    void ShowPicture(const QImage& picture);
    // Paints the whole client area black.
    void ClearPicture();

    const QImage& Picture() const { return FPicture; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

Q_SIGNALS:
    // The user closed the window: the recording should stop.
    void CloseRequested();

private:
    QImage FPicture;
};
