#pragma once

#include <QString>
#include <optional>

// The system generation that a few choices follow (the audio list's ordering, the no-audio
// prompt, the sound settings). A major version of 6 or more is the newer system; Linux desktops
// report 6, tests may inject an older one. UI thread only.
int SystemMajorVersion();
bool IsVistaOrLater();
// 0 restores the platform's answer.
void SetSystemMajorVersionForTesting(int major);

// The name of the sound input that the older system's audio list puts first (its analog input
// mixer); empty when there is none, as on Linux desktops. UI thread only.
QString FindAnalogInputMixerName();
// std::nullopt restores the platform's answer.
void SetAnalogInputMixerNameForTesting(std::optional<QString> name);
