// Hotkey texts, their shortcut values and the claims made by text.
#include "app/hotkey_text.h"
#include "app/platform_hotkey_claims.h"
#include "platform/global_hotkeys.h"
#include "qt_print.h"

#include <gtest/gtest.h>
#include <set>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

TEST(HotkeyText, ShortcutValuesOfTexts) {
    struct TCase {
        QString Text;
        int Shortcut;
    };
    // The low byte is the key, 0x70 for F1 up to 0x87 for F24, and modifiers add 0x2000 for Shift,
    // 0x4000 for Ctrl and 0x8000 for Alt. Alt+Ctrl+F3 is 0x8000 + 0x4000 + 0x72 = 0xC072. Case is
    // ignored. Zero means no shortcut, as for numbers outside 1 to 24, a leading zero, a trailing
    // space or an unknown modifier.
    const TCase cases[] = {
        {u"F1"_s, 0x70},
        {u"F12"_s, 0x7B},
        {u"f5"_s, 0x74},
        {u"F24"_s, 0x87},
        {u"Ctrl+F5"_s, 0x4074},
        {u"Alt+F5"_s, 0x8074},
        {u"Shift+F5"_s, 0x2074},
        {u"ctrl+shift+F2"_s, 0x6071},
        {u"Alt+Ctrl+F3"_s, 0xC072},
        {u"无热键"_s, 0},
        {u""_s, 0},
        {u"F0"_s, 0},
        {u"F25"_s, 0},
        {u"F01"_s, 0},
        {u"F"_s, 0},
        {u"F1 "_s, 0},
        {u"F+1"_s, 0},
        {u"A"_s, 0},
        {u"Ctrl+"_s, 0},
        {u"Win+F1"_s, 0},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(HotkeyShortcut(c.Text), c.Shortcut) << c.Text.toStdString();
}

TEST(HotkeyText, TextsOfShortcutValues) {
    EXPECT_EQ(ShortcutText(0x70), u"F1"_s);
    EXPECT_EQ(ShortcutText(0x7B), u"F12"_s);
    // Modifiers come out in the fixed order Shift, Ctrl, Alt.
    EXPECT_EQ(ShortcutText(0xE070), u"Shift+Ctrl+Alt+F1"_s);
    EXPECT_EQ(ShortcutText(0x8074), u"Alt+F5"_s);
    // Zero gives an empty text, not 无热键, so that text does not survive a round trip.
    EXPECT_EQ(ShortcutText(0), QString());
    EXPECT_EQ(ShortcutText(0x41), QString()); // not a function key
    // Every text the lists offer survives the round trip.
    for (int n = 1; n <= 12; ++n) {
        const QString text = u"F%1"_s.arg(n);
        EXPECT_EQ(ShortcutText(HotkeyShortcut(text)), text);
    }
}

TEST(HotkeyText, ModifiersForClaiming) {
    // The modifier bits are stripped, leaving the key alone.
    EXPECT_EQ(ShortcutVirtualKey(0xE07B), 0x7B);
    EXPECT_EQ(ShortcutHotkeyModifiers(0x0070), 0);
    EXPECT_EQ(ShortcutHotkeyModifiers(0x2070), HotkeyModShift);
    EXPECT_EQ(ShortcutHotkeyModifiers(0x4070), HotkeyModControl);
    EXPECT_EQ(ShortcutHotkeyModifiers(0x8070), HotkeyModAlt);
    // Each shortcut bit maps to its own platform flag, and the flags combine with OR.
    EXPECT_EQ(ShortcutHotkeyModifiers(0xE070), HotkeyModShift | HotkeyModControl | HotkeyModAlt);
}

// Only exactly one modifier gives a prefix.
TEST(HotkeyText, TextOfAPressedKey) {
    // Key codes are decimal here: 112 is 0x70, F1, and 116 is 0x74, F5.
    EXPECT_EQ(PressedHotkeyText(0, 112), u"F1"_s);
    EXPECT_EQ(PressedHotkeyText(0, 123), u"F12"_s);
    EXPECT_EQ(PressedHotkeyText(HotkeyModControl, 116), u"Ctrl+F5"_s);
    EXPECT_EQ(PressedHotkeyText(HotkeyModAlt, 116), u"Alt+F5"_s);
    EXPECT_EQ(PressedHotkeyText(HotkeyModShift, 116), u"Shift+F5"_s);
    EXPECT_EQ(PressedHotkeyText(HotkeyModShift | HotkeyModControl, 116), u"F5"_s);
}

// Records the grabs asked of the platform.
class TFakeGlobalHotkeys : public IGlobalHotkeys {
public:
    // Points to the test's own set, since the claims object takes ownership of this fake; the set
    // must outlive both.
    std::set<std::pair<int, int>>* Held;
    explicit TFakeGlobalHotkeys(std::set<std::pair<int, int>>* held) : Held(held) {}
    bool Grab(int virtualKey, int modifiers) override {
        // A pair already in the set is not inserted again, so a second grab of it is refused.
        return Held->insert({virtualKey, modifiers}).second;
    }
    void Ungrab(int virtualKey, int modifiers) override { Held->erase({virtualKey, modifiers}); }
    void SetPressedHandler(THotkeyPressed) override {}
};

TEST(PlatformHotkeyClaims, ClaimsByText) {
    std::set<std::pair<int, int>> held;
    TPlatformHotkeyClaims claims(std::make_unique<TFakeGlobalHotkeys>(&held));
    EXPECT_TRUE(claims.ClaimHotkey(u"F2"_s));
    EXPECT_TRUE(claims.ClaimHotkey(u"Ctrl+F3"_s));
    // F2 is 0x71, or 113, without modifiers; F3 is 114.
    EXPECT_EQ(held, (std::set<std::pair<int, int>>{{113, 0}, {114, HotkeyModControl}}));
    // Lower case leads to the same pair, 113 and 0, so it cannot be claimed twice.
    EXPECT_FALSE(claims.ClaimHotkey(u"f2"_s)); // held already
    // Texts that name no key ask nothing of the platform.
    for (const QString& text : {u"无热键"_s, u""_s, u"F13x"_s, u"Space"_s})
        EXPECT_FALSE(claims.ClaimHotkey(text)) << text.toStdString();
    // The refused texts have added no grab.
    EXPECT_EQ(held.size(), 2u);
    claims.ReleaseHotkey(u"F2"_s);
    claims.ReleaseHotkey(u"无热键"_s);
    claims.ReleaseHotkey(u"F9"_s); // not held: nothing happens
    // Comparing the whole set also shows that releasing F2 left Ctrl+F3 held.
    EXPECT_EQ(held, (std::set<std::pair<int, int>>{{114, HotkeyModControl}}));
}

} // namespace
