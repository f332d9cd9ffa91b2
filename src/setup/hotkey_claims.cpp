/*
 * Finds out which function keys are free by claiming and releasing each in turn, and fills the
 * pause and stop lists with them.
 */
#include "setup/hotkey_claims.h"

#include <QComboBox>

QString NoHotkeyText() {
    return QStringLiteral(u"无热键");
}

bool CanClaimHotkey(IHotkeyClaims* claims, const QString& hotkeyText) {
    if (!claims || !claims->ClaimHotkey(hotkeyText))
        return false;
    claims->ReleaseHotkey(hotkeyText);
    return true;
}

QStringList FillHotkeyList(IHotkeyClaims* claims) {
    QStringList keys;
    for (int number = 1; number <= 12; ++number) {
        const QString text = QStringLiteral("F%1").arg(number);
        if (CanClaimHotkey(claims, text))
            keys.append(text);
    }
    return keys;
}

void FillHotkeyCombos(IHotkeyClaims* claims, QComboBox* pause, QComboBox* stop) {
    const QStringList keys = FillHotkeyList(claims);
    for (QComboBox* combo : {pause, stop}) {
        combo->clear();
        combo->addItems(keys);
    }
    // Different rows keep the two keys apart: with F1 taken, pause starts at F2 and stop at F3.
    pause->setCurrentIndex(keys.isEmpty() ? -1 : 0);
    stop->setCurrentIndex(keys.size() < 2 ? -1 : 1);
}
