/*
 * Connects hotkey texts to the platform's global key grabs. InstallGlobalHotkeys builds the claims
 * object and lends it to the main window, and presses travel back through the handler to MyHotKey.
 * UninstallGlobalHotkeys must run while the main window lives, since it calls that window and the
 * handler refers to it.
 */
#include "app/platform_hotkey_claims.h"

#include "app/fm_main.h"
#include "app/hotkey_text.h"
#include "platform/session_type.h"

TPlatformHotkeyClaims::TPlatformHotkeyClaims(std::unique_ptr<IGlobalHotkeys> hotkeys)
    : FHotkeys(std::move(hotkeys)) {}

bool TPlatformHotkeyClaims::ClaimHotkey(const QString& hotkeyText) {
    if (hotkeyText == NoHotkeyText())
        return false;
    const int shortcut = HotkeyShortcut(hotkeyText);
    if (shortcut == 0)
        return false;
    return FHotkeys->Grab(ShortcutVirtualKey(shortcut), ShortcutHotkeyModifiers(shortcut));
}

void TPlatformHotkeyClaims::ReleaseHotkey(const QString& hotkeyText) {
    const int shortcut = HotkeyShortcut(hotkeyText);
    if (shortcut != 0)
        FHotkeys->Ungrab(ShortcutVirtualKey(shortcut), ShortcutHotkeyModifiers(shortcut));
}

namespace {
// Owns the installed claims; the main window gets only a plain pointer.
std::unique_ptr<TPlatformHotkeyClaims>& InstalledClaims() {
    static std::unique_ptr<TPlatformHotkeyClaims> claims;
    return claims;
}
} // namespace

void InstallGlobalHotkeys(TFmMain& main) {
    UninstallGlobalHotkeys(main);
    // A Wayland desktop lets no program grab keys; its users bind our commands instead.
    main.UseKeysBoundInDesktop(CurrentSessionType() == TSessionType::Wayland);
    std::unique_ptr<IGlobalHotkeys> hotkeys = CreateGlobalHotkeys();
    if (!hotkeys)
        return;
    // Set before the move below, which leaves hotkeys empty.
    hotkeys->SetPressedHandler(
        [&main](int modifiers, int virtualKey) { main.MyHotKey(modifiers, virtualKey); });
    InstalledClaims() = std::make_unique<TPlatformHotkeyClaims>(std::move(hotkeys));
    main.UseHotkeyClaims(InstalledClaims().get());
}

void UninstallGlobalHotkeys(TFmMain& main) {
    // Claims from elsewhere stay in place. The pointer is withdrawn before the object is
    // destroyed, so main never keeps a dangling one.
    if (main.HotkeyClaims() == InstalledClaims().get())
        main.UseHotkeyClaims(nullptr);
    InstalledClaims().reset();
}
