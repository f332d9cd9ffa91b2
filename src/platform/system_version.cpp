/*
 * Gives fixed answers for the platform unless a test has stored its own in the globals.
 */
#include "platform/system_version.h"

namespace {
int g_testMajor = 0;
std::optional<QString> g_testMixerName;
} // namespace

int SystemMajorVersion() {
    // Zero and negative test values both fall back to 6.
    return g_testMajor > 0 ? g_testMajor : 6;
}

bool IsVistaOrLater() {
    return SystemMajorVersion() > 5;
}

void SetSystemMajorVersionForTesting(int major) {
    g_testMajor = major;
}

QString FindAnalogInputMixerName() {
    return g_testMixerName.value_or(QString());
}

void SetAnalogInputMixerNameForTesting(std::optional<QString> name) {
    g_testMixerName = std::move(name);
}
