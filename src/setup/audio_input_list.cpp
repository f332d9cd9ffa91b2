/*
 * Builds the rows of two audio lists and translates between a row and the stored value. Devices
 * are listed and ordered first, then the special rows are added at fixed places. The functions
 * that turn a row into a value recognise those rows by position, not by text, so the order of the
 * added rows and the index checks must change together.
 */
#include "setup/audio_input_list.h"

#include "platform/capture_devices.h"
#include "platform/system_version.h"

namespace {

// Walks from the last row to the first; a row containing `word` at the current index moves to
// the top (rows above it shift down). The walk goes on by index, so moved rows may be seen again.
void MoveRowsContaining(QStringList& names, const QString& word) {
    for (qsizetype i = names.size() - 1; i >= 0; --i) {
        if (names.at(i).contains(word))
            names.move(i, 0);
    }
}

} // namespace

void OrderAudioDevices(QStringList& names, bool newerSystem, const QString& mixerName) {
    if (newerSystem) {
        MoveRowsContaining(names, QStringLiteral(u"麦克风"));
        // Runs second so that its match ends up on top: microphone, stereo mix becomes stereo mix,
        // microphone.
        MoveRowsContaining(names, QStringLiteral(u"立体声混音"));
        return;
    }
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (DeviceNamePrefixMatch(mixerName, names.at(i))) {
            names.move(i, 0);
            return;
        }
    }
}

QStringList AudioListRows(const QStringList& orderedDevices) {
    QStringList rows = orderedDevices;
    if (rows.isEmpty())
        rows.append(AudioRowNone);
    else
        rows << AudioRowDefault << AudioRowDisabled;
    return rows;
}

QStringList SecondAudioListRows(const QStringList& orderedDevices) {
    QStringList rows = QStringList{AudioRowNone} + orderedDevices;
    if (!orderedDevices.isEmpty())
        rows.append(AudioRowDefault);
    return rows;
}

QStringList ListOrderedAudioDevices() {
    QStringList devices;
    ListCaptureDevices(devices, TDeviceKind::Audio);
    const bool newer = IsVistaOrLater();
    // The mixer's name is looked up only for the older system, as the other branch does not read
    // it.
    OrderAudioDevices(devices, newer, newer ? QString() : FindAnalogInputMixerName());
    return devices;
}

QStringList BuildAudioListRows() {
    return AudioListRows(ListOrderedAudioDevices());
}

int AudioRowOfValue(const QStringList& rows, const QString& value) {
    if (rows.isEmpty())
        return -1;
    QString text = value;
    if (value == AudioValueNone)
        text = QStringLiteral(u"无");
    else if (value == AudioValueDisabled)
        text = QStringLiteral(u"禁用");
    else if (value == AudioValueDefault)
        text = QStringLiteral(u"系统默认设备");
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows.at(i).compare(text, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    // A value without a row, such as a device no longer present, selects the first row; -1 is kept
    // for an empty list.
    return 0;
}

QString SecondAudioValueOfRow(const QStringList& rows, int selected) {
    const int count = int(rows.size());
    // With devices A and B the rows are none, A, B, default: 1 and 2 give the names and 3 the
    // default, while 0 or an index out of range gives none.
    if (selected <= 0 || selected >= count)
        return AudioValueNone;
    if (selected == count - 1)
        return AudioValueDefault;
    return rows.at(selected);
}

QString AudioValueOfRow(const QStringList& rows, int selected) {
    const int count = int(rows.size());
    // A single row means that no device was listed. Devices A and B make four rows: 0 and 1 are
    // the names, 2 the default and 3 disabled.
    if (count < 2)
        return AudioValueNone;
    if (selected == count - 1)
        return AudioValueDisabled;
    if (selected == count - 2)
        return AudioValueDefault;
    if (selected < 0 || selected >= count)
        return QString();
    return rows.at(selected);
}
