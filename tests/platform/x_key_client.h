#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class X11ErrorTrap;
struct _XDisplay;

// Xlib's key symbol; a test includes <X11/X.h> (after Qt's headers) for the modifier masks.
using KeySym = unsigned long;

// Another X client on the test display: it grabs keys on the root window as any other
// program would, sets the lock modifiers, and presses keys through the server (xdotool).
class TOtherKeyClient {
public:
    TOtherKeyClient();
    ~TOtherKeyClient();
    TOtherKeyClient(const TOtherKeyClient&) = delete;
    TOtherKeyClient& operator=(const TOtherKeyClient&) = delete;

    bool IsOpen() const { return FDisplay != nullptr; }
    // The modifier bit of NumLock on this keyboard.
    unsigned int NumLockMask();

    // Grabs the key with exactly these modifiers; false when the server refuses.
    bool Grab(KeySym key, unsigned int modifiers);
    // Grabs function key F`number`.
    bool GrabF(int number, unsigned int modifiers = 0) { return Grab(FKey(number), modifiers); }
    // All four lock combinations of F`number`, given back at once; whether all were free.
    bool CanGrabAllLockCombinations(int number);
    // Grabs every key with any modifiers, given back at once; false when any client holds a
    // key grab on the root window.
    bool CanGrabWholeKeyboard();
    void Ungrab(KeySym key, unsigned int modifiers);
    void UngrabAll();

    // Locks Caps Lock and Num Lock on or off.
    void SetLocks(bool capsLock, bool numLock);

    static KeySym FKey(int number);
    // xdotool key ARGS (e.g. "F2", "ctrl+F5"); true when it succeeded.
    static bool PressKeys(const QStringList& keys);

private:
    _XDisplay* FDisplay = nullptr;
    std::unique_ptr<X11ErrorTrap> FTrap;
};
