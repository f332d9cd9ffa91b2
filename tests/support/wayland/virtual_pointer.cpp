// A pointer for tests on a headless wlroots desktop (sway), which has no input devices: a
// virtual pointer (zwlr_virtual_pointer_v1) that moves and clicks where standard input says.
// While it runs the seat has a pointer, so clients see one. One command a line, each answered
// "ok" once the compositor has taken it:
//   move X Y WIDTH HEIGHT   the pointer to (X, Y) of a WIDTH x HEIGHT layout (logical units)
//   press | release         the left button
// It ends at the end of its input. The protocol's two interfaces are described here by hand
// (what wayland-scanner would generate), so the test needs no protocol files.
#include <wayland-client.h>

#include <cstdio>
#include <cstring>
#include <ctime>

extern const wl_interface zwlr_virtual_pointer_v1_interface;

namespace {

const wl_interface* NoTypes[8] = {};
const wl_interface* CreateTypes[] = {&wl_seat_interface, &zwlr_virtual_pointer_v1_interface};

const wl_message ManagerRequests[] = {
    {"create_virtual_pointer", "?on", CreateTypes},
    {"destroy", "", NoTypes},
};
const wl_message PointerRequests[] = {
    {"motion", "uff", NoTypes},   {"motion_absolute", "uuuuu", NoTypes},
    {"button", "uuu", NoTypes},   {"axis", "uuf", NoTypes},
    {"frame", "", NoTypes},       {"axis_source", "u", NoTypes},
    {"axis_stop", "uu", NoTypes}, {"axis_discrete", "uufi", NoTypes},
    {"destroy", "", NoTypes},
};
const wl_interface ManagerInterface = {
    "zwlr_virtual_pointer_manager_v1", 1, 2, ManagerRequests, 0, nullptr};

enum : uint32_t { MotionAbsolute = 1, Button = 2, Frame = 4, Destroy = 8 };
constexpr uint32_t LeftButton = 0x110; // BTN_LEFT

struct TGlobals {
    wl_seat* Seat = nullptr;
    wl_proxy* Manager = nullptr;
};

void Global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    auto* globals = static_cast<TGlobals*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !globals->Seat)
        globals->Seat =
            static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (std::strcmp(interface, ManagerInterface.name) == 0)
        globals->Manager =
            static_cast<wl_proxy*>(wl_registry_bind(registry, name, &ManagerInterface, 1));
}
void GlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener RegistryListener = {Global, GlobalRemove};

uint32_t NowMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint32_t(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

} // namespace

const wl_interface zwlr_virtual_pointer_v1_interface = {"zwlr_virtual_pointer_v1", 1, 9,
                                                        PointerRequests,           0, nullptr};

int main() {
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "no Wayland display\n");
        return 1;
    }
    TGlobals globals;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &RegistryListener, &globals);
    wl_display_roundtrip(display);
    if (!globals.Seat || !globals.Manager) {
        std::fprintf(stderr, "the compositor offers no virtual pointer\n");
        return 1;
    }
    wl_proxy* pointer = wl_proxy_marshal_flags(
        globals.Manager, 0, &zwlr_virtual_pointer_v1_interface, 1, 0, globals.Seat, nullptr);
    wl_display_roundtrip(display);
    std::printf("ok\n");
    std::fflush(stdout);

    char line[256];
    while (std::fgets(line, sizeof line, stdin)) {
        unsigned x = 0, y = 0, width = 0, height = 0;
        if (std::sscanf(line, "move %u %u %u %u", &x, &y, &width, &height) == 4)
            wl_proxy_marshal_flags(pointer, MotionAbsolute, nullptr, 1, 0, NowMs(), x, y, width,
                                   height);
        else if (std::strncmp(line, "press", 5) == 0 || std::strncmp(line, "release", 7) == 0)
            wl_proxy_marshal_flags(pointer, Button, nullptr, 1, 0, NowMs(), LeftButton,
                                   uint32_t(line[0] == 'p' ? 1 : 0));
        else {
            std::printf("unknown command\n");
            std::fflush(stdout);
            continue;
        }
        wl_proxy_marshal_flags(pointer, Frame, nullptr, 1, 0);
        if (wl_display_roundtrip(display) < 0) {
            std::fprintf(stderr, "the display was lost\n");
            return 1;
        }
        std::printf("ok\n");
        std::fflush(stdout);
    }
    wl_proxy_marshal_flags(pointer, Destroy, nullptr, 1, WL_MARSHAL_FLAG_DESTROY);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
