#pragma once

#include <QString>

// The values that AudioDevices stores besides a device's name; compared exactly. The settings
// file keeps these spellings.
inline const QString AudioValueNone = QStringLiteral("None");
inline const QString AudioValueDisabled = QStringLiteral("Disble");
inline const QString AudioValueDefault = QStringLiteral("WindowsDefaultDevices");

// Whether `value` is one of them rather than a device's name. Any thread.
inline bool IsReservedAudioValue(const QString& value) {
    return value == AudioValueNone || value == AudioValueDisabled || value == AudioValueDefault;
}
