#pragma once

#include <QDialog>
#include <QImage>

class QLabel;

// The watermark preview: one 640 x 480 picture filling the window, centred on the screen;
// a click on the picture closes it with the OK result. Created, shown modally and destroyed
// by the settings dialog. UI thread only.
class TWatermarkPreview : public QDialog {
    Q_OBJECT
public:
    explicit TWatermarkPreview(QWidget* parent = nullptr);

    // Shows `picture` and makes the client area its size.
    void SetPicture(const QImage& picture);

    QLabel* Image1;

protected:
    void showEvent(QShowEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
};
