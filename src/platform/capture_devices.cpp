/*
 * Passes device listing, lookup and volume raising on to the ICaptureDevices held by the platform
 * services. Listing and lookup query it afresh on each call, so they see devices plugged in
 * meanwhile.
 */
#include "platform/capture_devices.h"

#include "platform/platform_services.h"

namespace {
// Only 'A' to 'Z' change; a letter such as "Ä" comes back as it is and so must match exactly.
QChar AsciiLower(QChar c) {
    return (c >= 'A' && c <= 'Z') ? QChar(c.unicode() + 32) : c;
}
} // namespace

ICaptureDevices& CaptureDevices() {
    return *PlatformServices().CaptureDevices;
}

void ListCaptureDevices(QStringList& list, TDeviceKind kind) {
    for (const TCaptureDevice& d : CaptureDevices().Devices(kind))
        list.append(d.FriendlyName);
}

bool FindCaptureDevice(TDeviceKind kind, const QString& name, TCaptureDevice* found) {
    for (const TCaptureDevice& d : CaptureDevices().Devices(kind)) {
        if (d.FriendlyName == name) {
            if (found)
                *found = d;
            return true;
        }
    }
    return false;
}

void RaiseInputVolume(const QString& name) {
    // An empty name would match every source and unmute all of them at full volume.
    if (name.isEmpty())
        return;
    CaptureDevices().RaiseInputVolume(name);
}

bool DeviceNamePrefixMatch(const QString& a, const QString& b) {
    // "mic" against "Mic (USB)" compares n = 3 characters and matches.
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    return true;
}
