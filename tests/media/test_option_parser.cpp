/*
 * Feeds command-line style option strings to the two static parsers and compares the typed fields
 * they fill in, then checks the process-wide registry that hands out numeric ids for shared
 * objects. The parsers return a bool and write through two reference arguments, the options struct
 * and an error text. Accepted strings are checked field by field, refused ones by the option named
 * in the error. The registry tests follow an object from registration through lookup to removal,
 * then check how an id is read back from text.
 */
#include "media/live_object_registry.h"
#include "media/option_parser.h"

#include <gtest/gtest.h>

TEST(OptionParser, ReadsTheInputOptionsTheProgramUses) {
    TParsedInputOptions o;
    QString error;
    ASSERT_TRUE(TOptionParser::ParseInput(
        "-f frameinput -re -input_type canvas -pix_fmt bgr24 -r 15/1 -s 1280x720", o, error))
        << error.toStdString();
    EXPECT_EQ(o.Format, "frameinput");
    EXPECT_TRUE(o.RealTime);
    EXPECT_EQ(o.InputType, "canvas");
    EXPECT_EQ(o.PixelFormat, AV_PIX_FMT_BGR24);
    EXPECT_EQ(o.FrameRate.num, 15);
    EXPECT_EQ(o.FrameRate.den, 1);
    EXPECT_EQ(o.Width, 1280);
    EXPECT_EQ(o.Height, 720);

    // The struct still holds the first call's values here. RealTime was true and must now be
    // false, so a parse has to reset options that its text leaves out.
    ASSERT_TRUE(TOptionParser::ParseInput("-f dshow -fpsprobesize 0 -probesize 32", o, error));
    EXPECT_EQ(o.FpsProbeSize, 0);
    EXPECT_EQ(o.ProbeSize, 32);
    EXPECT_FALSE(o.RealTime);

    ASSERT_TRUE(TOptionParser::ParseInput(
        "-f gdicapture -pause_pointer 12 -ar 44100 -ac 2 -sample_fmt s16", o, error));
    EXPECT_EQ(o.PausePointer, 12);
    EXPECT_EQ(o.SampleRate, 44100);
    EXPECT_EQ(o.Channels, 2);
    EXPECT_EQ(o.SampleFormat, AV_SAMPLE_FMT_S16);

    // Empty text is valid input: it succeeds and clears the Format left by the previous call.
    ASSERT_TRUE(TOptionParser::ParseInput("", o, error));
    EXPECT_TRUE(o.Format.isEmpty());
}

TEST(OptionParser, ReadsTheOutputOptionsTheProgramUses) {
    TParsedOutputOptions o;
    QString error;
    ASSERT_TRUE(TOptionParser::ParseOutput("-c:a wmav2 -ac 2 -ar 44100 -b:a 128k -c:v msmpeg4 -s "
                                           "1280x720 -b:v 10000k -r 15/1",
                                           o, error))
        << error.toStdString();
    EXPECT_EQ(o.AudioCodec, "wmav2");
    EXPECT_EQ(o.VideoCodec, "msmpeg4");
    // The k suffix means 1000, not 1024, so 128k gives 128000.
    EXPECT_EQ(o.AudioBitRate, 128000);
    EXPECT_EQ(o.VideoBitRate, 10000000);
    EXPECT_EQ(o.Channels, 2);
    EXPECT_EQ(o.SampleRate, 44100);
    EXPECT_EQ(o.Width, 1280);
    EXPECT_EQ(o.FrameRate.num, 15);
    // Without -ss the start is 0, while a missing -t gives -1, which no accepted duration can be
    // confused with.
    EXPECT_EQ(o.StartUs, 0);
    EXPECT_EQ(o.DurationUs, -1);

    // The ringtone options begin with a blank.
    ASSERT_TRUE(TOptionParser::ParseOutput(
        " -ac 2 -ar 44100 -c:a libmp3lame -b:a 320k -ss 65.5 -t 30", o, error));
    EXPECT_EQ(o.AudioBitRate, 320000);
    // Seconds may carry a fraction: 65.5 times 1000000 is 65500000 microseconds.
    EXPECT_EQ(o.StartUs, 65500000);
    EXPECT_EQ(o.DurationUs, 30000000);

    // Forty minutes do not fit 32 bits of microseconds.
    ASSERT_TRUE(TOptionParser::ParseOutput("-ss 2400 -t 0.125", o, error));
    // The cast comes before the multiplication because 2400000000 exceeds the 32-bit signed
    // maximum of 2147483647.
    EXPECT_EQ(o.StartUs, int64_t(2400) * 1000000);
    EXPECT_EQ(o.DurationUs, 125000);

    ASSERT_TRUE(TOptionParser::ParseOutput("-f flv -c:a aac -strict experimental", o, error));
    EXPECT_EQ(o.Format, "flv");
    EXPECT_TRUE(o.HasStrict);
    EXPECT_EQ(o.Strict, -2);

    // H.264: the encoder's own options go to it by their library names, in order.
    ASSERT_TRUE(TOptionParser::ParseOutput("-c:v libx264 -preset veryfast -tune zerolatency "
                                           "-crf 23 -profile:v high -pix_fmt yuv420p -g 50",
                                           o, error))
        << error.toStdString();
    // The pixel format has its own field and must not show up in the codec option list checked
    // below.
    EXPECT_EQ(o.PixelFormat, AV_PIX_FMT_YUV420P);
    // Joining each pair as name=value lets one comparison cover names, values, count and order.
    // The stream suffix is dropped on the way, so -profile:v arrives as profile.
    std::vector<std::string> given;
    for (const TCodecOption& c : o.VideoCodecOptions)
        given.push_back(c.Name + "=" + c.Value);
    EXPECT_EQ(given, (std::vector<std::string>{"preset=veryfast", "tune=zerolatency", "crf=23",
                                               "profile=high", "g=50"}));
}

TEST(OptionParser, RefusesWithAMessageNamingTheOption) {
    // Input selects the parser, since the two accept different options: -re is refused for output
    // and -c:a for input. Named is the text the error must contain, which for a stray value such
    // as 44100 is the value itself.
    const struct {
        bool Input;
        const char* Text;
        const char* Named;
    } cases[] = {
        {false, "-foo 1", "-foo"},
        {false, "-ac 2 -ar", "-ar"},
        {false, "-ar abc", "-ar"},
        {false, "-ac 0", "-ac"},
        {false, "-s 12", "-s"},
        {false, "-r 0", "-r"},
        {false, "-b:a fast", "-b:a"},
        {false, "-ss -5", "-ss"},
        {false, "-t soon", "-t"},
        {false, "-strict sloppy", "-strict"},
        {false, "-ac 2 44100", "44100"},
        {false, "-crf 70", "-crf"},
        {false, "-crf good", "-crf"},
        {false, "-g 0", "-g"},
        {false, "-preset \"fast\"", "-preset"},
        {false, "-pix_fmt nosuch", "-pix_fmt"},
        {false, "-re", "-re"},
        {true, "-pix_fmt nosuch", "-pix_fmt"},
        {true, "-pause_pointer 0x10", "-pause_pointer"},
        {true, "-probesize 10", "-probesize"},
        {true, "-c:a aac", "-c:a"},
        {true, "-f", "-f"},
    };
    for (const auto& c : cases) {
        QString error;
        bool ok;
        if (c.Input) {
            TParsedInputOptions o;
            ok = TOptionParser::ParseInput(c.Text, o, error);
        } else {
            TParsedOutputOptions o;
            ok = TOptionParser::ParseOutput(c.Text, o, error);
        }
        EXPECT_FALSE(ok) << c.Text;
        // A substring search leaves the rest of the message free to change.
        EXPECT_TRUE(error.contains(QLatin1String(c.Named)))
            << c.Text << ": " << error.toStdString();
    }
}

TEST(LiveObjectRegistry, FindsLiveObjectsByIdAndTypeOnly) {
    auto& registry = TLiveObjectRegistry::Instance();
    auto flag = std::make_shared<int>(7);
    const int64_t id = registry.Register(flag);
    ASSERT_GT(id, 0);
    EXPECT_EQ(registry.Find<int>(id), flag);
    // A type mismatch must give null, not a pointer reinterpreted as the wrong type.
    EXPECT_EQ(registry.Find<double>(id), nullptr); // another type under that id
    EXPECT_EQ(registry.Find<int>(id + 1000000), nullptr);

    const int64_t second = registry.Register(std::make_shared<int>(8));
    EXPECT_GT(second, id);
    // The test still holds flag, so the null result below comes from removing the id and not from
    // the object having died.
    registry.Unregister(id);
    EXPECT_EQ(registry.Find<int>(id), nullptr);
    // An id is never handed out again.
    const int64_t third = registry.Register(std::make_shared<int>(9));
    EXPECT_GT(third, second);
    // The registry is shared by the whole process, so the remaining entries are removed before the
    // test ends.
    registry.Unregister(second);
    registry.Unregister(third);
}

TEST(LiveObjectRegistry, IdTextIsPlainPositiveDecimal) {
    // Zero is refused because registered ids start above it. The row of twenty nines exceeds the
    // 64-bit signed maximum and must fail rather than wrap, and a trailing blank is enough to
    // reject "12 ".
    const struct {
        const char* Text;
        bool Ok;
        int64_t Id;
    } cases[] = {
        {"42", true, 42},   {"1", true, 1}, {"0", false, 0},   {"-1", false, 0},
        {"0x2a", false, 0}, {"", false, 0}, {"12 ", false, 0}, {"99999999999999999999", false, 0}};
    for (const auto& c : cases) {
        int64_t id = 0;
        EXPECT_EQ(TLiveObjectRegistry::ParseId(c.Text, id), c.Ok) << c.Text;
        // For refused text only the return value is checked, so nothing is promised here about the
        // output id.
        if (c.Ok) {
            EXPECT_EQ(id, c.Id);
        }
    }
}
