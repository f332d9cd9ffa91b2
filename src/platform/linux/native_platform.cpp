// The one place that chooses the implementations of the platform interfaces: Linux services,
// PulseAudio and V4L2 devices, X11 for the screen.
#include "platform/linux/linux_capture_devices.h"
#include "platform/linux/linux_file_manager.h"
#include "platform/linux/linux_file_system.h"
#include "platform/platform_services.h"
#include "platform/x11/x11_screen_grabber.h"

namespace {

std::unique_ptr<IScreenGrabber> CreateX11ScreenGrabber(const TScreenGrabberSettings& ASettings) {
    auto grabber = std::make_unique<X11ScreenGrabber>(ASettings);
    if (!grabber->IsOpen())
        return nullptr;
    return grabber;
}

} // namespace

const TPlatformServices& NativePlatformServices() {
    static LinuxFileSystem fileSystem;
    static LinuxFileManager fileManager;
    static LinuxCaptureDevices captureDevices;
    static const TPlatformServices services{&fileSystem, &fileManager, &captureDevices,
                                            &CreateX11ScreenGrabber};
    return services;
}
