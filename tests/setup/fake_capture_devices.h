#pragma once

#include "platform/capture_devices.h"

// Sound inputs and cameras of a test; records the volume fix-ups asked for.
class TFakeCaptureDevices : public ICaptureDevices {
public:
    QStringList AudioNames;
    QStringList VideoNames;
    QStringList Raised;

    QList<TCaptureDevice> Devices(TDeviceKind kind) override {
        QList<TCaptureDevice> devices;
        const QStringList& names = kind == TDeviceKind::Audio ? AudioNames : VideoNames;
        for (const QString& name : names)
            devices.append({name, QStringLiteral("lavfi"), QString()});
        return devices;
    }
    void RaiseInputVolume(const QString& name) override { Raised.append(name); }
};
