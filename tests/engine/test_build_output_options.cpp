/*
 * Pins down the encoder option text built from format, frame size, frame rate, record mode and
 * video codec. Tables of inputs are run through the builder and the whole string is compared, so a
 * changed order or spacing of options fails as well. Most cases fix the libfaac choice by
 * argument; one leaves it to the linked FFmpeg libraries.
 */
#include "engine/build_output_options.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

TEST(BuildOutputOptions, ExactStrings) {
    // Format names match in any case, as the "mp4" row shows, and a format the builder does not
    // know gives an empty string. An empty size leaves out the -s option.
    const struct {
        const char* format;
        const char* size;
        int mode;
        bool libfaac;
        const char* expected;
    } cases[] = {
        {"WMV", "1280x720", 0, false,
         "-c:a wmav2 -ac 2 -ar 44100 -b:a 128k -c:v msmpeg4 -s 1280x720 -b:v 10000k -r 15/1"},
        {"MP4", "544x306", 0, false,
         "-c:a aac -strict experimental -ac 2 -ar 44100 -b:a 128k -c:v mpeg4 -s 544x306 "
         "-b:v 10000k -r 15/1"},
        {"MP4", "544x306", 0, true,
         "-c:a libfaac -ac 2 -ar 44100 -b:a 128k -c:v mpeg4 -s 544x306 -b:v 10000k -r 15/1"},
        {"MOV", "640x480", 1, false,
         "-c:a aac -strict experimental -ac 2 -ar 44100 -b:a 128k -c:v mpeg4 -s 640x480 "
         "-b:v 10000k -r 15/1"},
        {"FLV", "1920x1080", 2, false,
         "-f flv -ac 2 -ar 22050 -b:a 128k -s 1920x1080 -b:v 10000k -r 15/1"},
        {"mp4", "160x120", 0, false,
         "-c:a aac -strict experimental -ac 2 -ar 44100 -b:a 128k -c:v mpeg4 -s 160x120 "
         "-b:v 10000k -r 15/1"},
        {"AVI", "1280x720", 0, false, ""},
        {"", "1280x720", 0, false, ""},
        {"WMV", "", 3, false,
         "-c:a wmav2 -ac 2 -ar 44100 -b:a 128k -c:v msmpeg4 -b:v 10000k -r 15/1"},
        {"FLV", "", 3, false, "-f flv -ac 2 -ar 22050 -b:a 128k -b:v 10000k -r 15/1"},
    };
    for (const auto& c : cases) {
        const TOutputOptionFields o =
            BuildOutputOptions(c.format, c.size, 15, TRecordMode(c.mode), c.libfaac);
        EXPECT_EQ(o.Options.toStdString(), c.expected) << c.format << " " << c.size;
        // The hook depends on the mode alone: only the mode 3 rows expect it.
        EXPECT_EQ(o.VideoInputHook, c.mode == 3) << c.format;
    }
}

TEST(BuildOutputOptions, AsksTheLibrariesForLibfaac) {
    const TOutputOptionFields o = BuildOutputOptions("MOV", "", 25, TRecordMode::Area);
    // The linked libraries themselves say whether they carry the encoder.
    const bool libfaac = avcodec_find_encoder_by_name("libfaac") != nullptr;
    EXPECT_EQ(HasLibfaacEncoder(), libfaac);
    // The expected text follows the libraries found at run time, so the test holds with or without
    // that encoder.
    const QByteArray audio = libfaac ? "-c:a libfaac " : "-c:a aac -strict experimental ";
    EXPECT_EQ(o.Options, audio + "-ac 2 -ar 44100 -b:a 128k -c:v mpeg4 -b:v 10000k -r 25/1");
}

TEST(BuildOutputOptions, H264ReplacesOnlyTheVideoPiecesOfFormatsThatTakeIt) {
    // With H.264 the fixed bit rate gives way to -crf, and -g is twice the frame rate: 25 gives
    // 50, 15 gives 30 and 3 gives 6. The audio part stays as it was.
    const struct {
        const char* format;
        int rate;
        const char* expected;
    } cases[] = {
        {"MP4", 25,
         "-c:a aac -strict experimental -ac 2 -ar 44100 -b:a 128k -c:v libx264 -preset veryfast "
         "-tune zerolatency -crf 23 -profile:v high -pix_fmt yuv420p -g 50 -s 1280x720 -r 25/1"},
        {"mov", 15,
         "-c:a aac -strict experimental -ac 2 -ar 44100 -b:a 128k -c:v libx264 -preset veryfast "
         "-tune zerolatency -crf 23 -profile:v high -pix_fmt yuv420p -g 30 -s 1280x720 -r 15/1"},
        {"FLV", 3,
         "-f flv -ac 2 -ar 22050 -b:a 128k -c:v libx264 -preset veryfast -tune zerolatency "
         "-crf 23 -profile:v high -pix_fmt yuv420p -g 6 -s 1280x720 -r 3/1"},
        // WMV cannot hold it: the classic codec.
        {"WMV", 25,
         "-c:a wmav2 -ac 2 -ar 44100 -b:a 128k -c:v msmpeg4 -s 1280x720 -b:v 10000k -r 25/1"},
    };
    for (const auto& c : cases) {
        const TOutputOptionFields o = BuildOutputOptions(
            c.format, "1280x720", c.rate, TRecordMode::Area, false, TVideoCodec::H264);
        EXPECT_EQ(o.Options.toStdString(), c.expected) << c.format;
    }
    // Names the encoder needed beyond the classic ones; it is empty when the format cannot take
    // H.264 or the codec is the classic one.
    EXPECT_EQ(ExtraVideoEncoder("MP4", TVideoCodec::H264), "libx264");
    EXPECT_EQ(ExtraVideoEncoder("WMV", TVideoCodec::H264), "");
    EXPECT_EQ(ExtraVideoEncoder("FLV", TVideoCodec::Classic), "");
}
