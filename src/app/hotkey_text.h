#pragma once

#include <QString>

// Hotkey texts ("F1", "Ctrl+F5") and their shortcut values: the virtual-key code in the low
// byte with Shift $2000, Ctrl $4000 and Alt $8000; "F1" is $0070. The shortcut value also
// names a claimed hotkey. Plain functions, any thread.

inline constexpr int ShortcutShift = 0x2000;
inline constexpr int ShortcutCtrl = 0x4000;
inline constexpr int ShortcutAlt = 0x8000;

// The shortcut value of a text: modifier prefixes ("Shift+", "Ctrl+", "Alt+", any letter case)
// followed by a function key "F1".."F24". 0 for any other text, "无热键" included.
int HotkeyShortcut(const QString& text);
// The text of a shortcut value, modifiers in the order Shift, Ctrl, Alt; empty for 0 and for
// a key that is no function key.
QString ShortcutText(int shortcut);
// The shortcut's virtual-key code and its modifiers as a hotkey modifier set
// (global_hotkeys.h: Shift 4, Alt 1, Ctrl 2).
int ShortcutVirtualKey(int shortcut);
int ShortcutHotkeyModifiers(int shortcut);
// The text of a pressed hotkey: "F" and the key's number, after "Ctrl+", "Alt+" or "Shift+"
// when the modifiers are exactly that one, else without a prefix.
QString PressedHotkeyText(int modifiers, int virtualKey);
