#include "platform/screen_grabber.h"

#include "platform/x11/x11_screen_grabber.h"

namespace {
TScreenGrabberFactory& FakeFactory() {
    static TScreenGrabberFactory factory;
    return factory;
}
} // namespace

std::unique_ptr<IScreenGrabber> CreateScreenGrabber(const TScreenGrabberSettings& settings) {
    if (FakeFactory())
        return FakeFactory()(settings);
    auto grabber = std::make_unique<X11ScreenGrabber>(settings);
    if (!grabber->IsOpen())
        return nullptr;
    return grabber;
}

void SetScreenGrabberFactoryForTesting(TScreenGrabberFactory factory) {
    FakeFactory() = std::move(factory);
}
