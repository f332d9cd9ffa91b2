#include "setup/screen_cast_picture.h"

#include "control/screen_cast_opening.h"

#include <QEventLoop>

std::optional<QImage> CaptureScreenCastPicture(std::unique_ptr<IScreenGrabber> screen,
                                               QString& error) {
    // No pointer in the picture: the desktop draws the live one over the selection.
    TScreenCastOpening opening(std::move(screen), TCaptureStart{false, false});
    QEventLoop loop;
    QObject::connect(&opening, &TScreenCastOpening::Finished, &loop, [&](const QString& message) {
        error = message;
        loop.quit();
    });
    loop.exec();
    if (!error.isEmpty())
        return std::nullopt;
    const std::unique_ptr<IScreenGrabber> opened = opening.TakeScreen();
    const TScreenRect monitor = opened->PrimaryMonitor();
    TGrabbedImage image;
    if (monitor.Width <= 0 || monitor.Height <= 0 || !opened->Grab(monitor, image) || !image.Data) {
        error = QStringLiteral("The screen cannot be read");
        return std::nullopt;
    }
    // Blue, green, red, unused bytes are Qt's RGB32 on little-endian machines; copied, as the
    // grabber's buffer goes with it.
    return QImage(image.Data, image.Width, image.Height, image.BytesPerLine, QImage::Format_RGB32)
        .copy();
}
