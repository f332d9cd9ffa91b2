#pragma once

#include <QList>
#include <QString>
#include <QStringList>

enum class TDeviceKind { Video, Audio };

// A capture device as the program shows it and as the media layer opens it.
struct TCaptureDevice {
    QString FriendlyName; // shown in the lists and stored in the options
    QString Format;       // FFmpeg input format that opens it: "pulse", "v4l2", "lavfi"
    QString Url;          // what that input opens: a PulseAudio source, /dev/videoN, a graph
};

// Sound sources and cameras of the desktop. Call from any one thread at a time; every call
// returns within a few seconds, also when no sound server runs.
class ICaptureDevices {
public:
    virtual ~ICaptureDevices() = default;

    // Devices of one kind in a stable order: PulseAudio sources (sink monitors included) by
    // description in server index order; V4L2 capture nodes by card name in node order.
    virtual QList<TCaptureDevice> Devices(TDeviceKind kind) = 0;
    // Every source whose description matches `name` (the first n characters equal, n the
    // shorter length, ASCII case ignored) gets full volume on every channel and is unmuted.
    // Failures are ignored.
    virtual void RaiseInputVolume(const QString& name) = 0;
};

// The platform's implementation, or the one a test installed (platform_services.h).
ICaptureDevices& CaptureDevices();

// Appends the friendly names of the devices of `kind` to `list`.
void ListCaptureDevices(QStringList& list, TDeviceKind kind);
// The device with this friendly name (exact), the first of equals; false when none.
bool FindCaptureDevice(TDeviceKind kind, const QString& name, TCaptureDevice* found);
// The volume fix-up before recording from a named device; nothing for an empty name.
void RaiseInputVolume(const QString& name);
// Device-name match of the volume fix-up: n = shorter length, first n characters equal,
// ASCII letters without regard to case, every other character exact.
bool DeviceNamePrefixMatch(const QString& a, const QString& b);
