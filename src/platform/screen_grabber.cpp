#include "platform/screen_grabber.h"

#include "platform/platform_services.h"

std::unique_ptr<IScreenGrabber> CreateScreenGrabber(const TScreenGrabberSettings& settings) {
    return PlatformServices().ScreenGrabber(settings);
}
