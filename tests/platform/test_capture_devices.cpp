/*
 * Checks how capture devices are found by name, from plain string matching up to a running sound
 * server. The first tests need no hardware: they pass in strings, or a temporary folder in place
 * of the device folder. The PulseDevices tests take their sink from the environment and are
 * skipped when it is not set. They change the sink's monitor source with pactl, call the code
 * under test and read the result back through a PulseClient, so the source's mute and volume are
 * state that one test leaves for the next.
 */
#include "platform/capture_devices.h"
#include "platform/linux/linux_capture_devices.h"
#include "platform/linux/pulse_client.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(DeviceNameMatch, ComparesTheShorterLengthIgnoringAsciiCase) {
    const QString long31 = "Realtek High Definition Audio D"; // 31 characters
    const struct {
        QString a, b;
        bool match;
    } cases[] = {
        {"", "anything", true},
        {"Mic", "MICROPHONE array", true},
        {"Microphone (USB)", "Microphone", true},
        {"Microphone", "Line In", false},
        {"麦克风 (Realtek)", "麦克风", true},
        {"ÄMic", "äMic", false}, // only ASCII letters ignore case
        {long31 + "evice", long31, true},
    };
    // Only the shorter length counts: "Mic" is compared with "MIC" from "MICROPHONE array" and
    // matches. An empty name has length 0 and so matches everything, which RaiseInputVolume has to
    // rule out itself.
    for (const auto& c : cases)
        EXPECT_EQ(DeviceNamePrefixMatch(c.a, c.b), c.match)
            << c.a.toStdString() << " ~ " << c.b.toStdString();
}

TEST(TestCamera, ParsesNameAndGraph) {
    const auto cams = LinuxCaptureDevices::TestCameras("Test Camera|testsrc2=size=640x480:rate=30");
    ASSERT_EQ(cams.size(), 1);
    EXPECT_EQ(cams[0].FriendlyName, "Test Camera");
    EXPECT_EQ(cams[0].Format, "lavfi");
    EXPECT_EQ(cams[0].Url, "testsrc2=size=640x480:rate=30");
    // Both sides of the bar must be filled; otherwise no camera is listed, rather than one with an
    // empty name or graph.
    for (const char* bad : {"", "no bar", "|graph only", "name only|"})
        EXPECT_TRUE(LinuxCaptureDevices::TestCameras(bad).isEmpty()) << bad;
}

TEST(V4l2, NodesThatAreNotCamerasAreSkipped) {
    QTemporaryDir dev;
    ASSERT_TRUE(dev.isValid());
    QFile f(dev.path() + "/video0"); // a plain file: the capability query fails
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_TRUE(LinuxCaptureDevices::V4l2Devices(dev.path()).isEmpty());
    EXPECT_TRUE(LinuxCaptureDevices::V4l2Devices(dev.path() + "/missing").isEmpty());
}

namespace {

QString Sink() {
    return qEnvironmentVariable("MAROWEN_TEST_SINK");
}
QString MonitorDescription() {
    return "Monitor of " + qEnvironmentVariable("MAROWEN_TEST_SINK_DESCRIPTION");
}

bool Pactl(const QStringList& args) {
    return QProcess::execute("pactl", args) == 0;
}

// Makes a new client per call, so the values reflect what pactl or RaiseInputVolume has just
// changed. If the monitor is not listed, a default-built source is returned.
PulseClient::TSource MonitorSource() {
    PulseClient pulse;
    for (const auto& s : pulse.Sources())
        if (s.Name == Sink() + ".monitor")
            return s;
    return {};
}

} // namespace

class PulseDevices : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running, so the bodies can rely on a sink
        // name.
        if (Sink().isEmpty())
            GTEST_SKIP() << "needs the PulseAudio server of scripts/test";
    }
};

TEST_F(PulseDevices, SinkMonitorIsListedByDescription) {
    QStringList names;
    ListCaptureDevices(names, TDeviceKind::Audio);
    EXPECT_TRUE(names.contains(MonitorDescription())) << names.join(", ").toStdString();

    TCaptureDevice d;
    ASSERT_TRUE(FindCaptureDevice(TDeviceKind::Audio, MonitorDescription(), &d));
    EXPECT_EQ(d.Format, "pulse");
    EXPECT_EQ(d.Url, Sink() + ".monitor");
    // A null result pointer asks only whether the device exists.
    EXPECT_FALSE(FindCaptureDevice(TDeviceKind::Audio, "No Such Device", nullptr));
}

TEST_F(PulseDevices, NoServerGivesEmptyListQuickly) {
    const QByteArray saved = qgetenv("PULSE_SERVER");
    // Points the client at a socket that does not exist. The saved address is put back before the
    // checks, so that later tests reach the real server again.
    qputenv("PULSE_SERVER", "unix:/nonexistent/marowen/native");
    QElapsedTimer t;
    t.start();
    QStringList names;
    ListCaptureDevices(names, TDeviceKind::Audio);
    RaiseInputVolume(""); // nothing to change, and no hang
    qputenv("PULSE_SERVER", saved);
    EXPECT_TRUE(names.isEmpty());
    EXPECT_LT(t.elapsed(), 5000);
}

// A prefix of the description raises the source; the empty name, which would match every
// source, changes none.
TEST_F(PulseDevices, RaiseInputVolumeUnmutesMatchingSourceAtFullVolume) {
    // "Monitor of " has 11 characters, so the 12-character prefix reaches one letter into the
    // sink's own description.
    const struct {
        QString name;
        bool raised;
    } cases[] = {{MonitorDescription().left(12), true}, {"", false}};
    for (const auto& c : cases) {
        const QString source = Sink() + ".monitor";
        // Both cases start muted at 10%. Otherwise the empty name would find the source as the
        // first case left it, unmuted at full volume.
        ASSERT_TRUE(Pactl({"set-source-mute", source, "1"}));
        ASSERT_TRUE(Pactl({"set-source-volume", source, "10%"}));
        ASSERT_TRUE(MonitorSource().Muted);

        RaiseInputVolume(c.name);

        const PulseClient::TSource after = MonitorSource();
        EXPECT_EQ(after.Muted, !c.raised) << c.name.toStdString();
        // PA_VOLUME_NORM is PulseAudio's 100%, so a source left at 10% compares unequal.
        EXPECT_EQ(after.MaxVolume == PA_VOLUME_NORM, c.raised) << c.name.toStdString();
    }
    // Later tests record this monitor.
    const QString source = Sink() + ".monitor";
    EXPECT_TRUE(Pactl({"set-source-mute", source, "0"}));
    EXPECT_TRUE(Pactl({"set-source-volume", source, "100%"}));
}

TEST_F(PulseDevices, NonMatchingNameLeavesSourceAlone) {
    const QString source = Sink() + ".monitor";
    ASSERT_TRUE(Pactl({"set-source-mute", source, "1"}));
    RaiseInputVolume("Zzz no such device");
    EXPECT_TRUE(MonitorSource().Muted);
    // Unmutes the source again, since it outlives this test.
    ASSERT_TRUE(Pactl({"set-source-mute", source, "0"}));
}
