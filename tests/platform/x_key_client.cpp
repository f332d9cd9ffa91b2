// Qt first: Xlib's macros break Qt's headers.
#include <QProcess>

#include "platform/x_key_client.h"

#include "platform/x11/x11_error_trap.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>

// The trap exists only when the display opened. Methods that talk to the server use both
// unchecked, so a caller tests IsOpen first.
TOtherKeyClient::TOtherKeyClient() {
    FDisplay = XOpenDisplay(nullptr);
    if (FDisplay)
        FTrap = std::make_unique<X11ErrorTrap>(FDisplay);
}

TOtherKeyClient::~TOtherKeyClient() {
    if (!FDisplay)
        return;
    UngrabAll();
    // Locks are state of the server and would outlast this client, changing the keys of later
    // tests.
    SetLocks(false, false);
    // The trap was made for this display and has to go before the connection closes.
    FTrap.reset();
    XCloseDisplay(FDisplay);
}

unsigned int TOtherKeyClient::NumLockMask() {
    return XkbKeysymToModifiers(FDisplay, XK_Num_Lock);
}

bool TOtherKeyClient::Grab(KeySym key, unsigned int modifiers) {
    const KeyCode code = key == AnyKey ? AnyKey : XKeysymToKeycode(FDisplay, key);
    // AnyKey is 0, the same value XKeysymToKeycode gives for a key that is not mapped. Without
    // this check such a key would grab the whole keyboard.
    if (code == 0 && key != AnyKey)
        return false;
    FTrap->Clear();
    XGrabKey(FDisplay, code, modifiers, DefaultRootWindow(FDisplay), False, GrabModeAsync,
             GrabModeAsync);
    // XGrabKey has no reply; a refusal arrives as an error, which Sync brings in.
    const bool granted = FTrap->Sync() == Success;
    FTrap->Clear();
    return granted;
}

bool TOtherKeyClient::CanGrabAllLockCombinations(int number) {
    const unsigned int num = NumLockMask();
    bool all = true;
    for (const unsigned int locks : {0u, unsigned(LockMask), num, LockMask | num}) {
        // Grab stands before "&& all" so that it still runs after a refusal. The release also
        // drops a grab this client held before.
        all = Grab(FKey(number), locks) && all;
        Ungrab(FKey(number), locks);
    }
    return all;
}

bool TOtherKeyClient::CanGrabWholeKeyboard() {
    const bool granted = Grab(AnyKey, AnyModifier);
    Ungrab(AnyKey, AnyModifier);
    return granted;
}

void TOtherKeyClient::Ungrab(KeySym key, unsigned int modifiers) {
    const KeyCode code = key == AnyKey ? AnyKey : XKeysymToKeycode(FDisplay, key);
    XUngrabKey(FDisplay, code, modifiers, DefaultRootWindow(FDisplay));
    FTrap->Sync();
    FTrap->Clear();
}

void TOtherKeyClient::UngrabAll() {
    Ungrab(AnyKey, AnyModifier);
}

void TOtherKeyClient::SetLocks(bool capsLock, bool numLock) {
    const unsigned int num = NumLockMask();
    // Only these two modifiers are touched; others keep their state.
    const unsigned int affect = LockMask | num;
    const unsigned int values = (capsLock ? LockMask : 0) | (numLock ? num : 0);
    XkbLockModifiers(FDisplay, XkbUseCoreKbd, affect, values);
    XSync(FDisplay, False);
}

KeySym TOtherKeyClient::FKey(int number) {
    // The symbols are consecutive: 5 gives XK_F1 + 4, which is F5.
    return XK_F1 + (number - 1);
}

bool TOtherKeyClient::PressKeys(const QStringList& keys) {
    return QProcess::execute(QStringLiteral("xdotool"),
                             QStringList{QStringLiteral("key")} + keys) == 0;
}
