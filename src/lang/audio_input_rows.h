#pragma once

#include <QStringList>

// The rows of an audio input list after an application of the texts: a single row reads "无";
// with two or more rows the second-to-last reads PublicTexts.WindowsDefaultDevices and the last
// PublicTexts.Disble; an empty list stays empty. UI thread only (reads PublicTexts).
QStringList AudioInputRowTexts(QStringList rows);

// The same for the second list (None, the devices, the default device): its first row reads
// "无", with two or more rows the last reads PublicTexts.WindowsDefaultDevices. UI thread only.
QStringList SecondAudioInputRowTexts(QStringList rows);
