#pragma once

#include "lang/text_table.h"

#include <QString>

// Texts shared by several windows, one per Public\ key, named by its last segment. Hold the
// English defaults until the first ApplyLanguage. Written by ApplyLanguage on the UI thread;
// read on the UI thread.
struct TPublicTexts {
    QString Ok = QStringLiteral("Ok");
    QString Cancel = QStringLiteral("Cancel");
    QString Start = QStringLiteral("Start");
    QString Pause = QStringLiteral("Pause");
    QString Resume = QStringLiteral("Resume");
    QString Stop = QStringLiteral("Stop");
    QString Default = QStringLiteral("Default");
    QString AudioInputDevices = QStringLiteral("Audio Input Devices:");
    QString More = QStringLiteral("More...");
    QString Configure = QStringLiteral("Configure");
    QString WindowsDefaultDevices = QStringLiteral("Windows Default Devices");
    QString Disble = QStringLiteral("Disble");
    QString ErrorCode = QStringLiteral("Error Code");
    // The second sound input list of the record-mode dialogs.
    QString AlsoRecord = QStringLiteral("Also record:");
    // Told at the end of a recording during which one of its two sound inputs failed (the
    // reason follows on a line of its own).
    QString SoundInputLost = QStringLiteral(
        "One of the two sound inputs failed during the recording; from then on only the other "
        "was recorded.");

    // Looks up all fifteen, in table order, with their English defaults.
    static TPublicTexts Lookup(const TTextTable& table);
};

extern TPublicTexts PublicTexts;
