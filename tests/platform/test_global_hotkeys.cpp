// Global hotkeys on the test X server: grabs against another client, lock states, presses
// sent through the server.
#include "platform/global_hotkeys.h"
#include "platform/test_windows.h"
#include "platform/x_key_client.h"

#include <QTest>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

// Last: Xlib's macros clash with Qt's headers.
#include <X11/Xlib.h>

namespace {

constexpr int F(int number) {
    return VirtualKeyF1 + number - 1;
}

class GlobalHotkeysTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FOther.IsOpen());
        FHotkeys = CreateGlobalHotkeys();
        ASSERT_TRUE(FHotkeys);
        FHotkeys->SetPressedHandler([this](int modifiers, int virtualKey) {
            FPresses.emplace_back(modifiers, virtualKey);
        });
    }
    void TearDown() override {
        FHotkeys.reset();
        FOther.SetLocks(false, false);
    }

    // Presses the keys and waits until that many presses have been reported (and a little
    // longer, so that a press too many would show).
    std::vector<std::pair<int, int>> Press(const QStringList& keys, size_t expected) {
        FPresses.clear();
        EXPECT_TRUE(TOtherKeyClient::PressKeys(keys));
        WaitUntil([&] { return FPresses.size() >= expected; }, 3000);
        QTest::qWait(expected == 0 ? 500 : 150);
        return FPresses;
    }

    TOtherKeyClient FOther;
    std::unique_ptr<IGlobalHotkeys> FHotkeys;
    std::vector<std::pair<int, int>> FPresses;
};

TEST_F(GlobalHotkeysTest, AGrabbedKeyIsNobodyElsesUntilGivenBack) {
    ASSERT_TRUE(FHotkeys->Grab(F(5), 0));
    // Every lock combination is taken.
    const unsigned int num = FOther.NumLockMask();
    ASSERT_NE(num, 0u);
    for (const unsigned int locks : {0u, unsigned(LockMask), num, LockMask | num})
        EXPECT_FALSE(FOther.GrabF(5, locks)) << "locks " << locks;
    // A key the program holds is not granted to it again.
    EXPECT_FALSE(FHotkeys->Grab(F(5), 0));
    // Others with modifiers are another key.
    EXPECT_TRUE(FOther.GrabF(5, ControlMask));
    FOther.UngrabAll();

    FHotkeys->Ungrab(F(5), 0);
    EXPECT_TRUE(FOther.CanGrabAllLockCombinations(5));
    FHotkeys->Ungrab(F(5), 0); // not held: nothing happens
    EXPECT_TRUE(FHotkeys->Grab(F(5), 0));
    // Destroying the hotkeys gives their keys back.
    FHotkeys.reset();
    EXPECT_TRUE(FOther.CanGrabAllLockCombinations(5));
}

// A key that another client holds in any lock combination is refused, and none of the other
// combinations stays taken.
TEST_F(GlobalHotkeysTest, AKeyHeldElsewhereIsRefusedWhole) {
    const unsigned int num = FOther.NumLockMask();
    for (const unsigned int locks : {0u, unsigned(LockMask), num, LockMask | num}) {
        SCOPED_TRACE(locks);
        ASSERT_TRUE(FOther.GrabF(6, locks));
        EXPECT_FALSE(FHotkeys->Grab(F(6), 0));
        FOther.UngrabAll();
        EXPECT_TRUE(FOther.CanGrabAllLockCombinations(6));
        // Refused, not remembered: once free it can be claimed.
        ASSERT_TRUE(FHotkeys->Grab(F(6), 0));
        FHotkeys->Ungrab(F(6), 0);
    }
}

// Keys that are no function keys, and function keys this keyboard lacks, are never grabbed:
// key code 0 would take the whole keyboard.
TEST_F(GlobalHotkeysTest, KeysWithoutAKeyCodeAreNeverGrabbed) {
    for (const int virtualKey : {0, 65, VirtualKeyF1 - 1, VirtualKeyF24 + 1})
        EXPECT_FALSE(FHotkeys->Grab(virtualKey, 0)) << virtualKey;
    std::vector<int> missing;
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    for (int n = 1; n <= 24; ++n)
        if (XKeysymToKeycode(display, TOtherKeyClient::FKey(n)) == 0)
            missing.push_back(n);
    XCloseDisplay(display);
    for (const int n : missing)
        EXPECT_FALSE(FHotkeys->Grab(F(n), 0)) << "F" << n;
    EXPECT_TRUE(FOther.CanGrabWholeKeyboard());
    if (missing.empty())
        GTEST_SKIP() << "this keyboard has every function key up to F24";
}

// Presses arrive with the key's modifiers whatever Caps Lock and Num Lock show; the same key
// with other modifiers is not ours.
TEST_F(GlobalHotkeysTest, PressesArriveUnderEveryLockState) {
    ASSERT_TRUE(FHotkeys->Grab(F(7), 0));
    ASSERT_TRUE(FHotkeys->Grab(F(8), HotkeyModControl));
    ASSERT_TRUE(FHotkeys->Grab(F(8), HotkeyModAlt | HotkeyModShift));
    struct TLocks {
        bool Caps, Num;
    };
    for (const TLocks locks : {TLocks{false, false}, {true, false}, {false, true}, {true, true}}) {
        SCOPED_TRACE(testing::Message() << "caps " << locks.Caps << " num " << locks.Num);
        FOther.SetLocks(locks.Caps, locks.Num);
        using TPresses = std::vector<std::pair<int, int>>;
        EXPECT_EQ(Press({"F7"}, 1), (TPresses{{0, F(7)}}));
        EXPECT_EQ(Press({"F7", "F7"}, 2), (TPresses{{0, F(7)}, {0, F(7)}}));
        EXPECT_EQ(Press({"ctrl+F8"}, 1), (TPresses{{HotkeyModControl, F(8)}}));
        EXPECT_EQ(Press({"shift+alt+F8"}, 1), (TPresses{{HotkeyModAlt | HotkeyModShift, F(8)}}));
        EXPECT_EQ(Press({"F8", "shift+F7"}, 0), TPresses{});
    }
}

// A press that comes while the grab is being changed (its event already read by then) still
// arrives.
TEST_F(GlobalHotkeysTest, PressesReadDuringAGrabStillArrive) {
    ASSERT_TRUE(FHotkeys->Grab(F(9), 0));
    ASSERT_TRUE(TOtherKeyClient::PressKeys({"F9"}));
    QTest::qSleep(300);                    // the press waits on the connection, unread
    ASSERT_TRUE(FHotkeys->Grab(F(10), 0)); // its round trip reads it
    EXPECT_TRUE(WaitUntil([&] { return FPresses.size() == 1; }, 3000));
    EXPECT_EQ(FPresses, (std::vector<std::pair<int, int>>{{0, F(9)}}));
}

} // namespace
