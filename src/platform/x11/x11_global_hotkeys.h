#pragma once

#include "platform/global_hotkeys.h"
#include "platform/x11/x11_error_trap.h"

#include <X11/Xlib.h>
#include <memory>
#include <vector>

class QSocketNotifier;

// Global hotkeys as passive key grabs on the root window, over a display connection of their
// own (never the toolkit's). A key is grabbed with and without Lock and NumLock so that it
// works whatever the lock lights show; when the server refuses one of these grabs (another
// client holds it) none is kept. The server lets a client grab a key it holds already, so the
// grabs are also kept in a list and a second claim is refused. UI thread only: presses are
// read through a socket notifier of the thread that created the object.
class X11GlobalHotkeys : public IGlobalHotkeys {
public:
    // Opens the display named by DISPLAY.
    X11GlobalHotkeys();
    // Gives back every grab and closes the display.
    ~X11GlobalHotkeys() override;
    X11GlobalHotkeys(const X11GlobalHotkeys&) = delete;
    X11GlobalHotkeys& operator=(const X11GlobalHotkeys&) = delete;

    bool IsOpen() const { return FDisplay != nullptr; }

    bool Grab(int virtualKey, int modifiers) override;
    void Ungrab(int virtualKey, int modifiers) override;
    void SetPressedHandler(THotkeyPressed handler) override;

private:
    struct TGrab {
        int VirtualKey = 0;
        int Modifiers = 0;
        KeyCode Code = 0;
        unsigned int Mask = 0;        // the modifiers as X modifier bits
        unsigned int NumLockMask = 0; // NumLock's bit when grabbed (0: no NumLock key)
        bool Down = false;            // pressed and not yet released: repeats are not presses
    };

    // The modifier bit that NumLock sets now; 0 when the keyboard has no NumLock.
    unsigned int NumLockMask();
    // The lock combinations a key is grabbed with.
    static std::vector<unsigned int> LockVariants(unsigned int numLockMask);
    void UngrabAll(const TGrab& grab);
    std::vector<TGrab>::iterator Find(int virtualKey, int modifiers);
    // Reads every event that has arrived and reports the presses.
    void ProcessEvents();
    // Events that Xlib has already read (during a round trip) wake no socket notifier.
    void ProcessQueuedLater();

    Display* FDisplay = nullptr;
    Window FRoot = 0;
    std::unique_ptr<X11ErrorTrap> FTrap;
    std::unique_ptr<QSocketNotifier> FNotifier;
    std::vector<TGrab> FGrabs;
    THotkeyPressed FPressed;
};
