#pragma once

#include "platform/capture_devices.h"

// PulseAudio sources for sound, V4L2 nodes for cameras. A test camera can be configured with
// MAROWEN_TEST_CAMERA="Friendly Name|lavfi graph" (e.g. "Test Camera|testsrc2=size=640x480:
// rate=30"); it is listed after the real cameras and opened through FFmpeg's lavfi input.
class LinuxCaptureDevices : public ICaptureDevices {
public:
    QList<TCaptureDevice> Devices(TDeviceKind kind) override;
    void RaiseInputVolume(const QString& name) override;

    // The V4L2 capture nodes below `devDir` ("/dev"), by node number.
    static QList<TCaptureDevice> V4l2Devices(const QString& devDir);
    // The configured test camera, if any.
    static QList<TCaptureDevice> TestCameras(const QByteArray& setting);
};
