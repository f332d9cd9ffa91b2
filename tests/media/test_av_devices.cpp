#include "media/media_input.h"

#include <QFile>
#include <gtest/gtest.h>

// libavdevice and libavfilter (which it needs) cost every start of the program about 16 MB and
// 80 ms: they are loaded when a device input is first opened, and its inputs then work.

namespace {

bool Loaded(const char* ALibrary) {
    QFile maps("/proc/self/maps");
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(ALibrary);
}

} // namespace

TEST(AvDevices, AreLoadedWhenADeviceInputIsFirstOpened) {
    EXPECT_FALSE(Loaded("libavdevice"));
    EXPECT_FALSE(Loaded("libavfilter"));
    TParsedInputOptions options;
    QString error;
    ASSERT_TRUE(TOptionParser::ParseInput("-f lavfi", options, error)) << error.toStdString();
    const auto input = OpenMediaInput("testsrc=size=64x48:rate=10", options, error);
    ASSERT_TRUE(input) << error.toStdString();
    ASSERT_EQ(input->Streams().size(), 1u);
    EXPECT_EQ(input->Streams()[0].Width, 64);
    EXPECT_TRUE(Loaded("libavdevice"));
}
