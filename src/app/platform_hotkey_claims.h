#pragma once

#include "platform/global_hotkeys.h"
#include "setup/hotkey_claims.h"

#include <memory>

class TFmMain;

// The program's hotkey claims over the platform's global hotkeys: a text is claimed under its
// shortcut value's key and modifiers. UI thread only.
class TPlatformHotkeyClaims : public IHotkeyClaims {
public:
    explicit TPlatformHotkeyClaims(std::unique_ptr<IGlobalHotkeys> hotkeys);

    bool ClaimHotkey(const QString& hotkeyText) override;
    void ReleaseHotkey(const QString& hotkeyText) override;

    IGlobalHotkeys& Hotkeys() { return *FHotkeys; }

private:
    std::unique_ptr<IGlobalHotkeys> FHotkeys;
};

// Gives `main` the platform's claims, with presses going to its MyHotKey; without a display
// nothing can be claimed; in a Wayland session the desktop binds the keys. UI thread.
void InstallGlobalHotkeys(TFmMain& main);
// Gives back every claimed key and takes the claims from `main`. UI thread.
void UninstallGlobalHotkeys(TFmMain& main);
