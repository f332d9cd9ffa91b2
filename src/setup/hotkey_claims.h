#pragma once

#include <QString>
#include <QStringList>

class QComboBox;

// The text of the hotkey lists' "no hotkey" choice; it is never claimed.
QString NoHotkeyText();

// The program's claims on global hotkeys, named by their texts "F1".."F12". The main window
// holds the platform's implementation and hands it to the full-screen launch. UI thread only.
class IHotkeyClaims {
public:
    virtual ~IHotkeyClaims() = default;
    // Claims the key for the program. False when any program holds it (this one included), for
    // NoHotkeyText() and for a text that names no key.
    virtual bool ClaimHotkey(const QString& hotkeyText) = 0;
    // Releases a key that the program holds; a key it does not hold is left alone.
    virtual void ReleaseHotkey(const QString& hotkeyText) = 0;
};

// UI thread. Whether the key is free now: claimed and released at once.
bool CanClaimHotkey(IHotkeyClaims* claims, const QString& hotkeyText);
// UI thread. "F1".."F12" as far as they are free now, in rising order.
QStringList FillHotkeyList(IHotkeyClaims* claims);
// UI thread. Both lists get FillHotkeyList; the pause list selects its first row, the stop
// list its second (none when there is no second row).
void FillHotkeyCombos(IHotkeyClaims* claims, QComboBox* pause, QComboBox* stop);
