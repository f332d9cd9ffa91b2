/*
 * Checks that a record of fakes replaces the chosen platform services, and that an empty record
 * brings the desktop's own back. The tests install objects or factories, call the free functions
 * that the program uses, and look at what reached the fake. The installed record is shared by the
 * whole process, so each test leaves it empty for the next.
 */
#include "platform/platform_services.h"

#include <gtest/gtest.h>

// Fakes go in through one record; what a test leaves empty stays the desktop's.

namespace {

// Returns fixed values such as "/fake/" that a real desktop would not give, so a result shows
// which implementation answered.
class TFakeFileSystem : public IFileSystem {
public:
    QList<TVolume> Volumes() const override { return {}; }
    int64_t DiskFreeBytes(const QString&) const override { return 42; }
    QString SpecialFolderPath(TSpecialFolder) const override { return "/fake"; }
    QString ProgramDir() const override { return "/fake/"; }
};

class TFakeCaptureDevices : public ICaptureDevices {
public:
    QList<TCaptureDevice> Devices(TDeviceKind kind) override {
        // The two kinds have no name in common, which lets a test tell whether a lookup respects
        // the kind.
        if (kind == TDeviceKind::Video)
            return {{"Cam", "lavfi", "testsrc"}};
        return {{"Mic A", "pulse", "a"}, {"Mic B", "pulse", "b"}};
    }
    void RaiseInputVolume(const QString& name) override { Raised << name; }
    QStringList Raised;
};

class PlatformServicesTest : public ::testing::Test {
protected:
    // The fakes and the variables captured by the factories are locals of a test body, so the
    // record must not keep pointing at them when the next test starts. This runs even when an
    // assertion ends the test early.
    void TearDown() override { InstallPlatformFakesForTesting({}); }
};

} // namespace

TEST_F(PlatformServicesTest, FakesReplaceOnlyWhatTheyName) {
    // These pointers are the reference for the comparisons below; the native record must keep them
    // while fakes are installed.
    const TPlatformServices& native = NativePlatformServices();
    ASSERT_TRUE(native.FileSystem && native.FileManager && native.CaptureDevices &&
                native.ScreenGrabber && native.WindowQueries);
    TFakeFileSystem fs;
    // Members not named in the initializer are empty, and an empty member means the native
    // service.
    InstallPlatformFakesForTesting({.FileSystem = &fs});
    EXPECT_EQ(&FileSystem(), &fs);
    EXPECT_EQ(FileSystem().ProgramDir(), "/fake/");
    EXPECT_EQ(&FileManager(), native.FileManager);
    EXPECT_EQ(&CaptureDevices(), native.CaptureDevices);

    InstallPlatformFakesForTesting({});
    EXPECT_EQ(&FileSystem(), native.FileSystem);
    EXPECT_NE(FileSystem().ProgramDir(), "/fake/");
}

TEST_F(PlatformServicesTest, DeviceHelpersUseTheInstalledDevices) {
    TFakeCaptureDevices devices;
    InstallPlatformFakesForTesting({.CaptureDevices = &devices});
    QStringList names;
    ListCaptureDevices(names, TDeviceKind::Audio);
    EXPECT_EQ(names, QStringList({"Mic A", "Mic B"}));
    TCaptureDevice found;
    ASSERT_TRUE(FindCaptureDevice(TDeviceKind::Video, "Cam", &found));
    EXPECT_EQ(found.Url, "testsrc");
    // "Mic A" exists, but as an audio device, so a search among video devices must miss it.
    EXPECT_FALSE(FindCaptureDevice(TDeviceKind::Video, "Mic A", nullptr));
    RaiseInputVolume("Mic B");
    EXPECT_EQ(devices.Raised, QStringList({"Mic B"}));
}

TEST_F(PlatformServicesTest, ScreenGrabberAndWindowQueriesFactoriesCanBeReplaced) {
    int calls = 0, windowCalls = 0;
    // Starts as the opposite of what is passed below, so false at the end proves that the settings
    // reached the factory.
    bool sharedMemory = true;
    InstallPlatformFakesForTesting({.ScreenGrabber =
                                        [&](const TScreenGrabberSettings& s) {
                                            ++calls;
                                            sharedMemory = s.AllowSharedMemory;
                                            return std::unique_ptr<IScreenGrabber>();
                                        },
                                    .WindowQueries =
                                        [&] {
                                            ++windowCalls;
                                            return std::unique_ptr<IWindowQueries>();
                                        }});
    // The fake factory's null comes back unchanged: a null result does not lead to a second try
    // with the desktop's factory.
    EXPECT_EQ(CreateScreenGrabber({false}), nullptr);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(sharedMemory);
    EXPECT_EQ(CreateWindowQueries(), nullptr);
    EXPECT_EQ(windowCalls, 1);
    InstallPlatformFakesForTesting({});
    // Only the presence of the factories is checked; calling them would need a real desktop.
    EXPECT_TRUE(PlatformServices().ScreenGrabber && PlatformServices().WindowQueries);
}

TEST_F(PlatformServicesTest, HotkeyAndPointerGrabFactoriesCanBeReplaced) {
    // Separate counters show that each create function calls its own factory exactly once.
    int hotkeys = 0, grabs = 0;
    InstallPlatformFakesForTesting({.GlobalHotkeys =
                                        [&] {
                                            ++hotkeys;
                                            return std::unique_ptr<IGlobalHotkeys>();
                                        },
                                    .PointerGrab =
                                        [&] {
                                            ++grabs;
                                            return std::unique_ptr<IPointerGrab>();
                                        }});
    EXPECT_EQ(CreateGlobalHotkeys(), nullptr);
    EXPECT_EQ(CreatePointerGrab(), nullptr);
    EXPECT_EQ(hotkeys, 1);
    EXPECT_EQ(grabs, 1);
    InstallPlatformFakesForTesting({});
    EXPECT_TRUE(PlatformServices().GlobalHotkeys && PlatformServices().PointerGrab);
}
