// The one place that chooses the implementations of the platform interfaces: Linux services,
// PulseAudio and V4L2 devices; the screen by the session: X11, or the screen-cast portal and
// PipeWire under Wayland.
#include "platform/linux/linux_capture_devices.h"
#include "platform/linux/linux_file_manager.h"
#include "platform/linux/linux_file_system.h"
#include "platform/platform_services.h"
#include "platform/session_type.h"
#include "platform/wayland/portal_global_shortcuts.h"
#include "platform/wayland/wayland_screen_grabber.h"
#include "platform/wayland/wayland_window_queries.h"
// Qt's headers before Xlib's, whose macros (Bool, Status) break them.
#include "platform/x11/x11_global_hotkeys.h"
#include "platform/x11/x11_pointer_grab.h"
#include "platform/x11/x11_screen_grabber.h"
#include "platform/x11/x11_window_queries.h"

namespace {

// An X11 service over a display connection of its own; nullptr when the display fails.
template <typename TInterface, typename TX11, typename... TArgs>
std::unique_ptr<TInterface> OpenX11(TArgs&&... args) {
    auto service = std::make_unique<TX11>(std::forward<TArgs>(args)...);
    if (!service->IsOpen())
        return nullptr;
    return service;
}

std::unique_ptr<IScreenGrabber>
CreateSessionScreenGrabber(const TScreenGrabberSettings& ASettings) {
    if (CurrentSessionType() == TSessionType::Wayland)
        return std::make_unique<WaylandScreenGrabber>(ASettings);
    return OpenX11<IScreenGrabber, X11ScreenGrabber>(ASettings);
}

std::unique_ptr<IWindowQueries> CreateSessionWindowQueries() {
    if (CurrentSessionType() == TSessionType::Wayland)
        return std::make_unique<WaylandWindowQueries>();
    return OpenX11<IWindowQueries, X11WindowQueries>();
}

// Under Wayland an X11 grab through XWayland would see only the keys typed into X11 programs.
std::unique_ptr<IGlobalHotkeys> CreateSessionGlobalHotkeys() {
    if (CurrentSessionType() == TSessionType::Wayland)
        return nullptr;
    return OpenX11<IGlobalHotkeys, X11GlobalHotkeys>();
}

// Only a Wayland portal binds keys for programs; X11 programs take them themselves.
std::unique_ptr<IDesktopShortcuts> CreateSessionDesktopShortcuts() {
    if (CurrentSessionType() != TSessionType::Wayland || !TPortalGlobalShortcuts::Offered())
        return nullptr;
    return std::make_unique<TPortalGlobalShortcuts>();
}

} // namespace

const TPlatformServices& NativePlatformServices() {
    static LinuxFileSystem fileSystem;
    static LinuxFileManager fileManager;
    static LinuxCaptureDevices captureDevices;
    static const TPlatformServices services{
        &fileSystem,
        &fileManager,
        &captureDevices,
        &CreateSessionScreenGrabber,
        &CreateSessionWindowQueries,
        &CreateSessionGlobalHotkeys,
        &OpenX11<IPointerGrab, X11PointerGrab>,
        &CreateSessionDesktopShortcuts,
    };
    return services;
}
