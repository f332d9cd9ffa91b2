#include "media/ffmpeg_libraries.h"
#include "media/media_input.h"

#include <QFile>
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/mathematics.h>
}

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

// FFmpeg's own libraries, with the 130 that they bring, cost a start about 60 ms. Where the
// build loads them on first use, the first call loads them all and reaches its function with
// its arguments and result intact.
TEST(FfmpegLibraries, AreLoadedByTheFirstCallIntoThem) {
    if (Loaded("libavutil"))
        GTEST_SKIP() << "linked into the program";
    EXPECT_FALSE(Loaded("libavcodec"));
    EXPECT_EQ(av_rescale_rnd(7, 1000000, 44100, AV_ROUND_UP), 159);
    for (const char* library :
         {"libavutil", "libswresample", "libswscale", "libavcodec", "libavformat"})
        EXPECT_TRUE(Loaded(library)) << library;
    QString reason;
    EXPECT_TRUE(LoadFfmpegLibraries(&reason)) << reason.toStdString();
    EXPECT_EQ(av_rescale_rnd(7, 1000000, 44100, AV_ROUND_DOWN), 158);
}
