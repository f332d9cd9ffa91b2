#pragma once

#include "platform/capture_devices.h"
#include "platform/desktop_shortcuts.h"
#include "platform/file_manager.h"
#include "platform/file_system.h"
#include "platform/global_hotkeys.h"
#include "platform/pointer_grab.h"
#include "platform/screen_grabber.h"
#include "platform/window_queries.h"

// The platform interfaces the program uses, in one record. FileSystem(), FileManager(),
// CaptureDevices(), CreateScreenGrabber(), CreateWindowQueries(), CreateGlobalHotkeys() and
// CreatePointerGrab() reach them through PlatformServices().
struct TPlatformServices {
    IFileSystem* FileSystem = nullptr;
    IFileManager* FileManager = nullptr;
    ICaptureDevices* CaptureDevices = nullptr;
    TScreenGrabberFactory ScreenGrabber{};       // returns nullptr when no display opens
    TWindowQueriesFactory WindowQueries{};       // likewise
    TGlobalHotkeysFactory GlobalHotkeys{};       // likewise, and in a Wayland session
    TPointerGrabFactory PointerGrab{};           // likewise
    TDesktopShortcutsFactory DesktopShortcuts{}; // nullptr where the desktop binds none
};

// The desktop's implementations (Linux and X11). Defined in linux/native_platform.cpp, the one
// place that chooses them. Any thread.
const TPlatformServices& NativePlatformServices();

// The services in use: the desktop's, except those a test installed. Any thread.
const TPlatformServices& PlatformServices();

// The one way tests install fakes: the services set in AFakes replace the desktop's, the ones
// left empty are the desktop's; InstallPlatformFakesForTesting({}) restores them all. The
// fakes must outlive their use. Not thread-safe: call while no other thread uses the platform.
void InstallPlatformFakesForTesting(const TPlatformServices& AFakes);
