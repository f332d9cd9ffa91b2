/*
 * Forwards grabber creation to the services in use and supplies the interface's default answers.
 */
#include "platform/screen_grabber.h"

#include "platform/platform_services.h"

std::unique_ptr<IScreenGrabber> CreateScreenGrabber(const TScreenGrabberSettings& settings) {
    return PlatformServices().ScreenGrabber(settings);
}

TScreenRect IScreenGrabber::PrimaryMonitor() {
    const QSize size = ScreenSize();
    return {0, 0, size.width(), size.height()};
}

bool IScreenGrabber::StartCapture(const TCaptureStart&, QString&) {
    return true;
}

// Creates a grabber for this one question and destroys it on return.
TScreenRect PrimaryScreenRect() {
    const std::unique_ptr<IScreenGrabber> grabber = CreateScreenGrabber();
    return grabber ? grabber->PrimaryMonitor() : TScreenRect{};
}
