/*
 * Checks how the list of sound inputs is ordered and built, and how a row turns into the stored
 * value and back. The ordering and the row conversions work on lists passed in, so their cases are
 * plain tables. Building the list and raising the volume go through the platform services, where a
 * fake device source takes the place of the real one. The fakes, the system version and the mixer
 * name are state outside the tests, so a test that sets them puts them back before it ends.
 */
#include "platform/platform_services.h"
#include "platform/capture_devices.h"
#include "platform/system_version.h"
#include "setup/audio_input_list.h"
#include "setup/fake_capture_devices.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QString Mic = u"麦克风"_s;
const QString Mix = u"立体声混音"_s;

// The first case in steps: A, M1, B, M2 becomes M1, A, B, M2 when the walk reaches M1, and then
// M2, M1, A, B when it reaches M2.
TEST(AudioInputList, OrderingMovesStereoMixThenMicrophonesToTheTop) {
    struct Case {
        QStringList in;
        QStringList out;
    } cases[] = {
        // Rows move while the walk goes on: two microphones end in reverse order.
        {{u"A"_s, u"M1 "_s + Mic, u"B"_s, u"M2 "_s + Mic},
         {u"M2 "_s + Mic, u"M1 "_s + Mic, u"A"_s, u"B"_s}},
        {{u"M "_s + Mic, u"X"_s, u"S "_s + Mix}, {u"S "_s + Mix, u"M "_s + Mic, u"X"_s}},
        // English names keep the platform's order.
        {{u"Built-in Audio Analog Stereo"_s, u"Monitor of Null Output"_s, u"USB Mic"_s},
         {u"Built-in Audio Analog Stereo"_s, u"Monitor of Null Output"_s, u"USB Mic"_s}},
        {{}, {}},
    };
    for (Case& c : cases) {
        // The ordering works in place, so it gets a copy; the input is still needed for the
        // failure message.
        QStringList names = c.in;
        OrderAudioDevices(names, true, QString());
        EXPECT_EQ(names, c.out) << c.in.join(u',').toStdString();
    }
}

// With false as the second argument the words in the names count for nothing and the mixer name
// decides. In the first case "s" is compared with the first letter of each name, so the third row
// moves to the top and the other two keep their order.
TEST(AudioInputList, OlderSystemPutsTheMixerInputFirst) {
    struct Case {
        QStringList in;
        QString mixer;
        QStringList out;
    } cases[] = {
        {{u"M "_s + Mic, u"X"_s, u"S "_s + Mix}, u"s"_s, {u"S "_s + Mix, u"M "_s + Mic, u"X"_s}},
        // The first match only; the shorter length is compared, letters without case.
        {{u"A"_s, u"Realtek HD"_s, u"REALTEK2"_s},
         u"realtek"_s,
         {u"Realtek HD"_s, u"A"_s, u"REALTEK2"_s}},
        {{u"A"_s, u"B"_s}, QString(), {u"A"_s, u"B"_s}},
        {{u"A"_s, u"B"_s}, u"Z"_s, {u"A"_s, u"B"_s}},
    };
    for (Case& c : cases) {
        QStringList names = c.in;
        OrderAudioDevices(names, false, c.mixer);
        EXPECT_EQ(names, c.out) << c.mixer.toStdString();
    }
}

TEST(AudioInputList, BuiltListFollowsTheSystemVersion) {
    TFakeCaptureDevices fake;
    fake.AudioNames = {u"M "_s + Mic, u"X"_s, u"S "_s + Mix};
    // The services hold the address of a local object, so it must be taken out again before the
    // test returns. Until then a change to its names shows in the next built list.
    InstallPlatformFakesForTesting({.CaptureDevices = &fake});
    EXPECT_EQ(BuildAudioListRows(), (QStringList{u"S "_s + Mix, u"M "_s + Mic, u"X"_s,
                                                 u"Windows Default Devices"_s, u"Disble"_s}));
    SetSystemMajorVersionForTesting(5);
    SetAnalogInputMixerNameForTesting(u"X"_s);
    // The microphone stays ahead of the stereo mix here, which shows that the order by words is
    // not applied as well.
    EXPECT_EQ(BuildAudioListRows(), (QStringList{u"X"_s, u"M "_s + Mic, u"S "_s + Mix,
                                                 u"Windows Default Devices"_s, u"Disble"_s}));
    SetSystemMajorVersionForTesting(0);
    SetAnalogInputMixerNameForTesting(std::nullopt);
    fake.AudioNames.clear();
    // Without devices the two reserved rows are left out too, and "None" stands alone.
    EXPECT_EQ(BuildAudioListRows(), QStringList{u"None"_s});
    InstallPlatformFakesForTesting({});
}

// The last row means no sound and the one before it the default device, so with four rows these
// are rows 3 and 2. Among devices, no selection gives an empty string; without devices the value
// is "None" whatever is selected.
TEST(AudioInputList, RowToValue) {
    const QStringList shown = {u"Mic"_s, u"Monitor"_s, u"系统默认设备"_s, u"禁用"_s};
    struct Case {
        QStringList rows;
        int selected;
        QString value;
    } cases[] = {
        {{u"无"_s}, 0, u"None"_s},
        {{u"无"_s}, -1, u"None"_s},
        {{}, -1, u"None"_s},
        {shown, 3, u"Disble"_s},
        {shown, 2, u"WindowsDefaultDevices"_s},
        // Found by position, whatever the rows read.
        {{u"Mic"_s, u"Windows Default Devices"_s, u"Disble"_s}, 1, u"WindowsDefaultDevices"_s},
        {shown, 0, u"Mic"_s},
        {shown, 1, u"Monitor"_s},
        {shown, -1, QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AudioValueOfRow(c.rows, c.selected), c.value) << c.selected;
}

// The way back goes by text, not by position: reserved values are looked up under their translated
// rows and device names are compared without case. What is not found falls back to row 0, and -1
// is left for a list without rows.
TEST(AudioInputList, StoredValueSelectsItsRow) {
    const QStringList shown = {u"Mic"_s, u"Monitor"_s, u"系统默认设备"_s, u"禁用"_s};
    struct Case {
        QStringList rows;
        QString value;
        int row;
    } cases[] = {
        {shown, u"Disble"_s, 3},
        {shown, u"WindowsDefaultDevices"_s, 2},
        {shown, u"monitor"_s, 1},
        {shown, u"None"_s, 0}, // no "无" row among devices
        {shown, u"Gone"_s, 0}, // a device that left
        {shown, QString(), 0}, // first run
        {{u"无"_s}, u"None"_s, 0},
        {{u"无"_s}, u"Mic"_s, 0},
        {{}, u"Mic"_s, -1},
        // The rows of a rebuilt list keep their built texts: no reserved row is found.
        {{u"Mic"_s, u"Windows Default Devices"_s, u"Disble"_s}, u"WindowsDefaultDevices"_s, 0},
        {{u"Mic"_s, u"Windows Default Devices"_s, u"Disble"_s}, u"Disble"_s, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AudioRowOfValue(c.rows, c.value), c.row) << c.value.toStdString();
}

// The second list ("同时录制"): "None" first, so that a stored device that has gone (and a
// settings file without the key) selects none; its last row is the default device.
TEST(AudioInputList, SecondListRowsAndValues) {
    // Unlike the first list, this one has no "Disble" row, since its "None" row already says that
    // nothing is added.
    EXPECT_EQ(SecondAudioListRows({u"Mic"_s, u"Monitor"_s}),
              (QStringList{u"None"_s, u"Mic"_s, u"Monitor"_s, u"Windows Default Devices"_s}));
    EXPECT_EQ(SecondAudioListRows({}), QStringList{u"None"_s});

    const QStringList shown = {u"无"_s, u"Mic"_s, u"Monitor"_s, u"系统默认设备"_s};
    const struct {
        QString value;
        int row;
    } stored[] = {
        {u"None"_s, 0}, {u"monitor"_s, 2}, {u"WindowsDefaultDevices"_s, 3},
        {u"Gone"_s, 0}, {QString(), 0},    {u"Disble"_s, 0},
    };
    // The same lookup serves both lists. Its fallback to row 0 means the first device in the first
    // list, but "None" in this one.
    for (const auto& c : stored)
        EXPECT_EQ(AudioRowOfValue(shown, c.value), c.row) << c.value.toStdString();

    const struct {
        QStringList rows;
        int selected;
        QString value;
    } chosen[] = {
        {shown, 0, u"None"_s},
        {shown, -1, u"None"_s},
        {shown, 1, u"Mic"_s},
        {shown, 3, u"WindowsDefaultDevices"_s},
        {{u"无"_s}, 0, u"None"_s},
        {{}, -1, u"None"_s},
    };
    // With a single row, row 0 is both first and last, and "None" wins over the default device. No
    // selection gives "None" as well, not the empty string of the first list.
    for (const auto& c : chosen)
        EXPECT_EQ(SecondAudioValueOfRow(c.rows, c.selected), c.value) << c.selected;
}

// An empty name would match every input and unmute all of them at full volume.
TEST(AudioInputList, VolumeFixUpNeverRunsForAnEmptyName) {
    TFakeCaptureDevices fake;
    InstallPlatformFakesForTesting({.CaptureDevices = &fake});
    RaiseInputVolume(QString());
    RaiseInputVolume(u"Mic"_s);
    InstallPlatformFakesForTesting({});
    EXPECT_EQ(fake.Raised, QStringList{u"Mic"_s});
}

} // namespace
