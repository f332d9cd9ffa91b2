/*
 * Keeps one process-wide record of services, which starts as a copy of the native one and which
 * the tests' installer edits in place.
 */
#include "platform/platform_services.h"

namespace {

// The first call makes the copy; C++ runs that initialisation once even when several threads
// arrive together.
TPlatformServices& Current() {
    static TPlatformServices current = NativePlatformServices();
    return current;
}

} // namespace

const TPlatformServices& PlatformServices() {
    return Current();
}

// Unset entries come from the native record, not from the current one, so a second call drops the
// fakes of the first.
void InstallPlatformFakesForTesting(const TPlatformServices& AFakes) {
    const TPlatformServices& native = NativePlatformServices();
    TPlatformServices& current = Current();
    current.FileSystem = AFakes.FileSystem ? AFakes.FileSystem : native.FileSystem;
    current.FileManager = AFakes.FileManager ? AFakes.FileManager : native.FileManager;
    current.CaptureDevices = AFakes.CaptureDevices ? AFakes.CaptureDevices : native.CaptureDevices;
    current.ScreenGrabber = AFakes.ScreenGrabber ? AFakes.ScreenGrabber : native.ScreenGrabber;
    current.WindowQueries = AFakes.WindowQueries ? AFakes.WindowQueries : native.WindowQueries;
    current.GlobalHotkeys = AFakes.GlobalHotkeys ? AFakes.GlobalHotkeys : native.GlobalHotkeys;
    current.PointerGrab = AFakes.PointerGrab ? AFakes.PointerGrab : native.PointerGrab;
    current.DesktopShortcuts =
        AFakes.DesktopShortcuts ? AFakes.DesktopShortcuts : native.DesktopShortcuts;
}
