/*
 * Translates between hotkey texts and shortcut values, single integers that hold both key and
 * modifiers. HotkeyShortcut parses leniently, while ShortcutText writes one fixed form, so a text
 * that goes through both comes out normalised. The two accessors split a value into the key and
 * modifier set that a grab takes.
 */
#include "app/hotkey_text.h"

#include "platform/global_hotkeys.h"

namespace {

struct TModifierName {
    const char* Prefix;
    int Bit;
};
// ShortcutText's order.
constexpr TModifierName kModifiers[] = {
    {"Shift+", ShortcutShift}, {"Ctrl+", ShortcutCtrl}, {"Alt+", ShortcutAlt}};

} // namespace

int HotkeyShortcut(const QString& text) {
    int modifiers = 0;
    QStringView rest(text);
    // Passes repeat until one strips nothing, so prefixes may come in any order: "alt+SHIFT+F5"
    // loses "alt+" in the first pass and "SHIFT+" in the second, giving 0xA074.
    for (bool found = true; found;) {
        found = false;
        for (const TModifierName& m : kModifiers) {
            const QLatin1StringView prefix(m.Prefix);
            if (rest.startsWith(prefix, Qt::CaseInsensitive)) {
                modifiers |= m.Bit;
                rest = rest.mid(prefix.size());
                found = true;
            }
        }
    }
    // The length test comes first, so rest[0] here and digits[0] below exist.
    if (rest.size() < 2 || rest.size() > 3 || (rest[0] != u'F' && rest[0] != u'f'))
        return 0;
    // Digits only: no sign, no blanks, no leading zero.
    const QStringView digits = rest.mid(1);
    if (digits[0] == u'0')
        return 0;
    for (const QChar c : digits)
        if (c < u'0' || c > u'9')
            return 0;
    const int number = digits.toInt();
    // Two digits reach 99, so "F25" passes the digit test and fails here.
    if (number < 1 || number > VirtualKeyF24 - VirtualKeyF1 + 1)
        return 0;
    // "Ctrl+F5" gives 0x4000 | (0x70 + 5 - 1) = 0x4074.
    return modifiers | (VirtualKeyF1 + number - 1);
}

QString ShortcutText(int shortcut) {
    const int key = shortcut & 0xFF;
    if (key < VirtualKeyF1 || key > VirtualKeyF24)
        return {};
    QString text;
    for (const TModifierName& m : kModifiers)
        if (shortcut & m.Bit)
            text += QLatin1StringView(m.Prefix);
    return text + QStringLiteral("F%1").arg(key - VirtualKeyF1 + 1);
}

int ShortcutVirtualKey(int shortcut) {
    return shortcut & 0xFF;
}

// The two modifier sets use different bits, so each is mapped by itself: Ctrl and Alt, 0xC000,
// become 2 | 1 = 3.
int ShortcutHotkeyModifiers(int shortcut) {
    int modifiers = 0;
    if (shortcut & ShortcutShift)
        modifiers |= HotkeyModShift;
    if (shortcut & ShortcutAlt)
        modifiers |= HotkeyModAlt;
    if (shortcut & ShortcutCtrl)
        modifiers |= HotkeyModControl;
    return modifiers;
}

QString PressedHotkeyText(int modifiers, int virtualKey) {
    QString prefix;
    // Compares the whole set, so Ctrl and Alt together (3) get no prefix.
    if (modifiers == HotkeyModControl)
        prefix = QStringLiteral("Ctrl+");
    else if (modifiers == HotkeyModAlt)
        prefix = QStringLiteral("Alt+");
    else if (modifiers == HotkeyModShift)
        prefix = QStringLiteral("Shift+");
    return prefix + QStringLiteral("F%1").arg(virtualKey - (VirtualKeyF1 - 1));
}
