#pragma once

#include "options/audio_device_values.h"

#include <QString>
#include <QStringList>

// Row texts of the reserved rows as the list is built (before the texts are applied).
inline const QString AudioRowNone = QStringLiteral("None");
inline const QString AudioRowDefault = QStringLiteral("Windows Default Devices");
inline const QString AudioRowDisabled = QStringLiteral("Disble");

// Orders the sound inputs as the list shows them. Newer system: every row containing
// "麦克风" (microphone), walking from the last row up, is moved to the top; then the same for
// "立体声混音" (stereo mix). Older system: the first row whose first n characters equal those
// of `mixerName` (n the shorter length, ASCII case ignored) moves to the top. Any thread.
void OrderAudioDevices(QStringList& names, bool newerSystem, const QString& mixerName);

// The ordered devices followed by the reserved rows: "None" alone when there is no device,
// else "Windows Default Devices" and "Disble". Any thread.
QStringList AudioListRows(const QStringList& orderedDevices);

// The platform's sound inputs in its order, ordered for the running system. UI thread.
QStringList ListOrderedAudioDevices();

// The rows of a freshly built list: ListOrderedAudioDevices, then the reserved rows. UI thread.
QStringList BuildAudioListRows();

// The row that stands for a stored value: "None", "Disble" and "WindowsDefaultDevices" look
// for their built-in display texts, any other value for itself, whole text with case ignored;
// the first row when none matches; -1 for an empty list. Any thread.
int AudioRowOfValue(const QStringList& rows, const QString& value);

// The rows of the second list ("同时录制", what is recorded together with the first list's
// choice): "None" first, the ordered devices, then "Windows Default Devices"; "None" alone
// when there is no device. Any thread.
QStringList SecondAudioListRows(const QStringList& orderedDevices);

// The value a closing dialog stores for the second list: "None" for its first row or no
// selection, "WindowsDefaultDevices" for its last row (with devices listed), else the row's
// text. Any thread.
QString SecondAudioValueOfRow(const QStringList& rows, int selected);

// The value a closing dialog stores: "None" with fewer than two rows, "Disble" for the last
// row, "WindowsDefaultDevices" for the one before it, else the row's text (empty when no row
// is selected). Any thread.
QString AudioValueOfRow(const QStringList& rows, int selected);
