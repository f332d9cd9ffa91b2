/*
 * Lists cameras by probing the V4L2 nodes and sound sources by asking PulseAudio, and raises
 * source volumes. A PulseClient lives for one call only, so no connection is held between calls.
 * Without a server its source list is empty, and both sound paths then do nothing.
 */
#include "platform/linux/linux_capture_devices.h"

#include "platform/linux/pulse_client.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

QList<TCaptureDevice> LinuxCaptureDevices::V4l2Devices(const QString& devDir) {
    static const QRegularExpression nodeName("^video(\\d+)$");
    QList<std::pair<int, QString>> nodes;
    // Device nodes are not regular files, so QDir::Files alone would leave them out; QDir::System
    // brings them in.
    for (const QString& entry : QDir(devDir).entryList(QDir::System | QDir::Files)) {
        const QRegularExpressionMatch m = nodeName.match(entry);
        if (m.hasMatch())
            nodes.append({m.captured(1).toInt(), devDir + "/" + entry});
    }
    // Pairs compare by number first, so video2 comes before video10, which name order would
    // reverse.
    std::sort(nodes.begin(), nodes.end());

    QList<TCaptureDevice> result;
    for (const auto& [number, path] : nodes) {
        // One node that cannot be opened or queried does not end the list.
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        v4l2_capability cap{};
        const bool ok = ::ioctl(fd, VIDIOC_QUERYCAP, &cap) == 0;
        ::close(fd);
        if (!ok)
            continue;
        // `capabilities` covers the whole physical device, `device_caps` this node alone. Using
        // the first where the second is filled in would let a camera's metadata node pass as a
        // capture node.
        const uint32_t caps =
            (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
        if (!(caps & (V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_VIDEO_CAPTURE_MPLANE)))
            continue; // metadata and output nodes of the same camera
        // `card` is a fixed-size array, so the length is bounded by its size.
        const QString card =
            QString::fromUtf8(reinterpret_cast<const char*>(cap.card),
                              qstrnlen(reinterpret_cast<const char*>(cap.card), sizeof cap.card));
        result.append({card.isEmpty() ? path : card, "v4l2", path});
    }
    return result;
}

QList<TCaptureDevice> LinuxCaptureDevices::TestCameras(const QByteArray& setting) {
    const int bar = setting.indexOf('|');
    // Rejects a missing bar (-1), an empty name (0) and an empty graph. "Cam|testsrc" has its bar
    // at 3 and gives "Cam" and "testsrc"; later bars stay in the graph.
    if (bar <= 0 || bar + 1 >= setting.size())
        return {};
    return {
        {QString::fromUtf8(setting.left(bar)), "lavfi", QString::fromUtf8(setting.mid(bar + 1))}};
}

QList<TCaptureDevice> LinuxCaptureDevices::Devices(TDeviceKind kind) {
    if (kind == TDeviceKind::Video)
        return V4l2Devices("/dev") + TestCameras(qgetenv("MAROWEN_TEST_CAMERA"));

    QList<TCaptureDevice> result;
    PulseClient pulse;
    for (const PulseClient::TSource& s : pulse.Sources())
        result.append({s.Description.isEmpty() ? s.Name : s.Description, "pulse", s.Name});
    return result;
}

void LinuxCaptureDevices::RaiseInputVolume(const QString& name) {
    PulseClient pulse;
    for (const PulseClient::TSource& s : pulse.Sources()) {
        if (!DeviceNamePrefixMatch(name, s.Description))
            continue;
        // The channel count comes from the same listing, as the volume sent must fit the source's
        // channels.
        pulse.SetSourceVolume(s.Index, s.Channels, PA_VOLUME_NORM);
        pulse.SetSourceMute(s.Index, false);
    }
}
