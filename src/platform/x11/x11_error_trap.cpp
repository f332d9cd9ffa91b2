#include "platform/x11/x11_error_trap.h"

#include <mutex>
#include <utility>
#include <vector>

// Last: it defines min and max as macros.
#include <X11/Xlibint.h>
#undef min
#undef max

namespace {
std::mutex g_mutex;
std::vector<std::pair<Display*, X11ErrorTrap*>> g_traps;
XErrorHandler g_previousHandler = nullptr;
std::once_flag g_globalHandlerOnce;
} // namespace

struct X11ErrorTrapHooks {
    // The newest registration wins: a closed display's address can be reused by a new one
    // before the old trap has left the list.
    static X11ErrorTrap* Find(Display* display) {
        for (auto it = g_traps.rbegin(); it != g_traps.rend(); ++it)
            if (it->first == display)
                return it->second;
        return nullptr;
    }

    static void Record(Display* display, int errorCode) {
        std::lock_guard lock(g_mutex);
        if (X11ErrorTrap* trap = Find(display); trap && trap->FErrorCode == 0)
            trap->FErrorCode = errorCode;
    }

    // Xlib offers errors seen while it waits for a reply to the display's extensions first;
    // claiming them keeps them from the process-wide handler.
    static int ExtensionHook(Display* display, xError* error, XExtCodes*, int* result) {
        Record(display, error->errorCode);
        *result = 0; // the waiting call fails
        return 1;
    }

    // Errors that arrive outside a reply reach the process-wide handler; ours are kept,
    // others go to whoever handled them before.
    static int GlobalHandler(Display* display, XErrorEvent* event) {
        XErrorHandler previous;
        {
            std::lock_guard lock(g_mutex);
            if (X11ErrorTrap* trap = Find(display)) {
                if (trap->FErrorCode == 0)
                    trap->FErrorCode = event->error_code;
                return 0;
            }
            previous = g_previousHandler;
        }
        return previous ? previous(display, event) : 0;
    }
};

X11ErrorTrap::X11ErrorTrap(Display* display) : FDisplay(display) {
    {
        std::lock_guard lock(g_mutex);
        g_traps.emplace_back(display, this);
    }
    if (XExtCodes* codes = XAddExtension(display))
        XESetError(display, codes->extension, &X11ErrorTrapHooks::ExtensionHook);
    std::call_once(g_globalHandlerOnce, [] {
        XErrorHandler previous = XSetErrorHandler(&X11ErrorTrapHooks::GlobalHandler);
        std::lock_guard lock(g_mutex);
        g_previousHandler = previous;
    });
}

X11ErrorTrap::~X11ErrorTrap() {
    std::lock_guard lock(g_mutex);
    std::erase_if(g_traps, [this](const auto& entry) { return entry.second == this; });
}

int X11ErrorTrap::Sync() {
    XSync(FDisplay, False);
    return FErrorCode;
}
