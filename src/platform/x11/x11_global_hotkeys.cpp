// Qt first: Xlib's macros (Bool, Status, None) break Qt's headers.
#include <QMetaObject>
#include <QSocketNotifier>

#include "platform/x11/x11_global_hotkeys.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>
#include <algorithm>
#include <utility>

namespace {

// The modifier bits a hotkey's modifier set stands for.
unsigned int ModifierMask(int modifiers) {
    unsigned int mask = 0;
    if (modifiers & HotkeyModShift)
        mask |= ShiftMask;
    if (modifiers & HotkeyModControl)
        mask |= ControlMask;
    if (modifiers & HotkeyModAlt)
        mask |= Mod1Mask;
    return mask;
}

// The function key's symbol; NoSymbol for any other virtual key.
KeySym KeySymOf(int virtualKey) {
    if (virtualKey < VirtualKeyF1 || virtualKey > VirtualKeyF24)
        return NoSymbol;
    return XK_F1 + (virtualKey - VirtualKeyF1);
}

} // namespace

X11GlobalHotkeys::X11GlobalHotkeys() {
    FDisplay = XOpenDisplay(nullptr);
    if (!FDisplay)
        return;
    FRoot = DefaultRootWindow(FDisplay);
    FTrap = std::make_unique<X11ErrorTrap>(FDisplay);
    // A held key repeats its press without releases between, so a repeat is told from a
    // new press.
    Bool supported = False;
    XkbSetDetectableAutoRepeat(FDisplay, True, &supported);
    FNotifier =
        std::make_unique<QSocketNotifier>(ConnectionNumber(FDisplay), QSocketNotifier::Read);
    QObject::connect(FNotifier.get(), &QSocketNotifier::activated, FNotifier.get(),
                     [this] { ProcessEvents(); });
}

X11GlobalHotkeys::~X11GlobalHotkeys() {
    if (!FDisplay)
        return;
    FNotifier.reset();
    for (const TGrab& grab : FGrabs)
        UngrabAll(grab);
    FGrabs.clear();
    XSync(FDisplay, False);
    FTrap.reset();
    XCloseDisplay(FDisplay);
}

void X11GlobalHotkeys::SetPressedHandler(THotkeyPressed handler) {
    FPressed = std::move(handler);
}

unsigned int X11GlobalHotkeys::NumLockMask() {
    const KeyCode numLock = XKeysymToKeycode(FDisplay, XK_Num_Lock);
    if (numLock == 0)
        return 0;
    unsigned int mask = 0;
    if (XModifierKeymap* map = XGetModifierMapping(FDisplay)) {
        for (int modifier = 0; modifier < 8 && mask == 0; ++modifier) {
            for (int i = 0; i < map->max_keypermod; ++i) {
                if (map->modifiermap[modifier * map->max_keypermod + i] == numLock) {
                    mask = 1u << modifier;
                    break;
                }
            }
        }
        XFreeModifiermap(map);
    }
    // NumLock on Shift, Lock or Control would change what the key means.
    return mask & (ShiftMask | LockMask | ControlMask) ? 0 : mask;
}

std::vector<unsigned int> X11GlobalHotkeys::LockVariants(unsigned int numLockMask) {
    if (numLockMask == 0)
        return {0, LockMask};
    return {0, LockMask, numLockMask, LockMask | numLockMask};
}

std::vector<X11GlobalHotkeys::TGrab>::iterator X11GlobalHotkeys::Find(int virtualKey,
                                                                      int modifiers) {
    return std::find_if(FGrabs.begin(), FGrabs.end(), [&](const TGrab& g) {
        return g.VirtualKey == virtualKey && g.Modifiers == modifiers;
    });
}

bool X11GlobalHotkeys::Grab(int virtualKey, int modifiers) {
    if (!FDisplay || Find(virtualKey, modifiers) != FGrabs.end())
        return false;
    const KeySym symbol = KeySymOf(virtualKey);
    if (symbol == NoSymbol)
        return false;
    // Key code 0 would be AnyKey: the whole keyboard.
    const KeyCode code = XKeysymToKeycode(FDisplay, symbol);
    if (code == 0)
        return false;

    TGrab grab;
    grab.VirtualKey = virtualKey;
    grab.Modifiers = modifiers;
    grab.Code = code;
    grab.Mask = ModifierMask(modifiers);
    grab.NumLockMask = NumLockMask();

    FTrap->Clear();
    for (const unsigned int locks : LockVariants(grab.NumLockMask))
        XGrabKey(FDisplay, code, grab.Mask | locks, FRoot, False, GrabModeAsync, GrabModeAsync);
    const int error = FTrap->Sync();
    if (error != Success) {
        // Only our own grabs are given back; another client's stay as they were.
        UngrabAll(grab);
        FTrap->Sync();
        FTrap->Clear();
        ProcessQueuedLater();
        return false;
    }
    FGrabs.push_back(grab);
    ProcessQueuedLater();
    return true;
}

void X11GlobalHotkeys::Ungrab(int virtualKey, int modifiers) {
    const auto it = Find(virtualKey, modifiers);
    if (it == FGrabs.end())
        return;
    const TGrab grab = *it;
    FGrabs.erase(it);
    FTrap->Clear();
    UngrabAll(grab);
    FTrap->Sync();
    FTrap->Clear();
    ProcessQueuedLater();
}

void X11GlobalHotkeys::UngrabAll(const TGrab& grab) {
    for (const unsigned int locks : LockVariants(grab.NumLockMask))
        XUngrabKey(FDisplay, grab.Code, grab.Mask | locks, FRoot);
}

void X11GlobalHotkeys::ProcessQueuedLater() {
    if (XQLength(FDisplay) > 0)
        QMetaObject::invokeMethod(
            FNotifier.get(), [this] { ProcessEvents(); }, Qt::QueuedConnection);
}

void X11GlobalHotkeys::ProcessEvents() {
    // Presses are reported after reading, so that a handler that grabs or ungrabs keys does
    // not change the list while it is walked.
    std::vector<std::pair<int, int>> presses;
    while (XPending(FDisplay) > 0) {
        XEvent event;
        XNextEvent(FDisplay, &event);
        switch (event.type) {
        case KeyPress: {
            const XKeyEvent& key = event.xkey;
            // Held mouse buttons are in the state too; they do not change the key.
            const unsigned int keyModifiers =
                key.state & (ShiftMask | LockMask | ControlMask | Mod1Mask | Mod2Mask | Mod3Mask |
                             Mod4Mask | Mod5Mask);
            for (TGrab& grab : FGrabs) {
                const unsigned int locks = LockMask | grab.NumLockMask;
                if (grab.Code != key.keycode || (keyModifiers & ~locks) != grab.Mask)
                    continue;
                if (!grab.Down)
                    presses.emplace_back(grab.Modifiers, grab.VirtualKey);
                grab.Down = true;
            }
            break;
        }
        case KeyRelease:
            for (TGrab& grab : FGrabs)
                if (grab.Code == event.xkey.keycode)
                    grab.Down = false;
            break;
        case MappingNotify:
            XRefreshKeyboardMapping(&event.xmapping);
            break;
        default:
            break;
        }
    }
    for (const auto& [modifiers, virtualKey] : presses)
        if (FPressed)
            FPressed(modifiers, virtualKey);
}
