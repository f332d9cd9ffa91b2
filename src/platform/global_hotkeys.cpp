#include "platform/global_hotkeys.h"

#include "platform/x11/x11_global_hotkeys.h"

std::unique_ptr<IGlobalHotkeys> CreateGlobalHotkeys() {
    auto hotkeys = std::make_unique<X11GlobalHotkeys>();
    if (!hotkeys->IsOpen())
        return nullptr;
    return hotkeys;
}
