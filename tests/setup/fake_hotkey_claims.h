#pragma once

#include "setup/hotkey_claims.h"

#include <QSet>
#include <QStringList>

// Keys held by other programs (Taken) and by this one (Claimed); a claim of a held key fails.
class TFakeHotkeyClaims : public IHotkeyClaims {
public:
    QSet<QString> Taken;
    QSet<QString> Claimed;
    QStringList Log; // "claim F1", "release F2"

    bool ClaimHotkey(const QString& text) override {
        Log.append(QStringLiteral("claim ") + text);
        if (text == NoHotkeyText() || !text.startsWith(u'F') || Taken.contains(text) ||
            Claimed.contains(text))
            return false;
        Claimed.insert(text);
        return true;
    }
    void ReleaseHotkey(const QString& text) override {
        if (Claimed.remove(text))
            Log.append(QStringLiteral("release ") + text);
    }
};
