/*
 * Replaces the fixed rows of both audio input lists by position, leaving the device names between
 * them alone.
 */
#include "lang/audio_input_rows.h"

#include "lang/public_texts.h"

QStringList AudioInputRowTexts(QStringList rows) {
    if (rows.size() == 1) {
        rows[0] = QStringLiteral(u"无");
    } else if (rows.size() >= 2) {
        rows[rows.size() - 2] = PublicTexts.WindowsDefaultDevices;
        rows[rows.size() - 1] = PublicTexts.Disble;
    }
    return rows;
}

QStringList SecondAudioInputRowTexts(QStringList rows) {
    if (!rows.isEmpty())
        rows[0] = QStringLiteral(u"无");
    // Needs two rows, or the last row would overwrite the first one's text.
    if (rows.size() >= 2)
        rows[rows.size() - 1] = PublicTexts.WindowsDefaultDevices;
    return rows;
}
