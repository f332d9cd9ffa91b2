#pragma once

#include <functional>
#include <memory>

// Modifier bits of a global hotkey (the values of the hotkeys' modifier set).
inline constexpr int HotkeyModAlt = 1;
inline constexpr int HotkeyModControl = 2;
inline constexpr int HotkeyModShift = 4;

// Virtual-key codes of the function keys: F1 is 112, F24 is 135.
inline constexpr int VirtualKeyF1 = 112;
inline constexpr int VirtualKeyF24 = 135;

// Called for each press of a grabbed key with its modifier set and virtual-key code.
using THotkeyPressed = std::function<void(int modifiers, int virtualKey)>;

// Keys taken from the whole desktop: a press of a grabbed key reaches the program whichever
// window has the focus, and no other program. Keys are function keys (virtual keys 112 to 135)
// with a modifier set. Created and used on the UI thread; presses are reported on it.
class IGlobalHotkeys {
public:
    virtual ~IGlobalHotkeys() = default;

    // Takes the key for the program. False when another program holds it, when the program
    // holds it already, and when the keyboard has no such key.
    virtual bool Grab(int virtualKey, int modifiers) = 0;
    // Gives back a key that Grab took; any other key is left alone.
    virtual void Ungrab(int virtualKey, int modifiers) = 0;
    // Where presses go (none while empty).
    virtual void SetPressedHandler(THotkeyPressed handler) = 0;
};

using TGlobalHotkeysFactory = std::function<std::unique_ptr<IGlobalHotkeys>()>;

// The global hotkeys of the platform services (platform_services.h), over a display
// connection of their own; nullptr when the display cannot be opened and in a Wayland session,
// where no program may take keys. UI thread.
std::unique_ptr<IGlobalHotkeys> CreateGlobalHotkeys();
