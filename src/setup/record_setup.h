#pragma once

class IHotkeyClaims;
class ILaunchShell;
class TSettingsStore;
struct TAreaTools;
struct TRuntimeValues;

// What the record dialogs and their launch use of the program, handed down by its composition
// root; tests build their own. Everything referred to outlives every dialog. UI thread only.
struct TRecordSetup {
    // The stored choices the dialogs start from, write back when they close, and save.
    TSettingsStore& Settings;
    // The area frame and the picking tools; an empty hook disables what needs it.
    TAreaTools& Tools;
    // The program's folders (the help pages, the encoder libraries), the watermark font and
    // the text watermark's measurement cache that recordings share.
    TRuntimeValues& Program;
    // The main window's part; null: the dialogs have no owner, no disk-space guard and no
    // settings dialog.
    ILaunchShell* Shell = nullptr;
    // The program's claims on global hotkeys; null: no key can be claimed.
    IHotkeyClaims* Hotkeys = nullptr;
    // The desktop lets no program take global keys (Wayland): the full-screen dialog offers
    // none and records without; the user binds `marowen --toggle-pause` and `marowen --stop`
    // to keys in the desktop's settings, which the launch explains once.
    bool KeysBoundInDesktop = false;
    // The desktop's own shortcut service (GlobalShortcuts portal) took the recording's two
    // actions: the launch's explanation names them instead of saying no keys can be had.
    bool DesktopOffersShortcuts = false;
};
