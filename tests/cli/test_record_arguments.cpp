/*
 * Runs ParseRecordArguments over two tables of command lines, one of lines it must take and one of
 * lines it must refuse. A row of the first table pairs the arguments with a check of the filled
 * TRecordArguments; a row of the second pairs them with a fragment of the expected error. Both
 * loops give the parser a fresh result and a fresh error string for each row, so rows share no
 * state and their order does not matter.
 */
#include "cli/record_arguments.h"

#include <gtest/gtest.h>

// The command line of marowen-record: what is accepted and what it becomes.

TEST(RecordArguments, AcceptedCommandLines) {
    const struct {
        QStringList args;
        // std::function gives the lambdas, each of a type of its own, one common type, so they fit
        // in one array.
        std::function<void(const TRecordArguments&)> check;
    } cases[] = {
        {{"--area", "10,20,640,480"},
         [](const TRecordArguments& a) {
             EXPECT_EQ(a.Action, TRecordAction::Record);
             EXPECT_EQ(a.RecordMode, TRecordMode::Area);
             // The parentheses around the braced rectangle keep its commas from splitting the
             // macro's arguments.
             EXPECT_EQ(a.Area, (TScreenRect{10, 20, 640, 480}));
             // These fields can be empty, which is different from holding a default: one that
             // holds a value makes the whole condition true and fails the row.
             EXPECT_FALSE(a.Audio || a.SecondAudio || a.VideoType || a.VideoCodec || a.VideoRate ||
                          a.VideoSize || a.LimitVideoTime || a.LimitVideoSize)
                 << "unset options keep the settings";
             EXPECT_FALSE(a.CursorCapture);
             // Zero means that no --duration was given. It cannot be confused with a typed value,
             // since "--duration 0" is refused in the table below.
             EXPECT_EQ(a.DurationSeconds, 0);
         }},
        {{"--area=-5,-5,100,100"},
         [](const TRecordArguments& a) {
             // The first two numbers may be negative, while a zero as the third is refused below.
             // The equals sign keeps a value that begins with a minus in the same argument as its
             // option.
             EXPECT_EQ(a.Area, (TScreenRect{-5, -5, 100, 100}));
         }},
        {{"--window", "0x1a00004"},
         [](const TRecordArguments& a) {
             EXPECT_EQ(a.RecordMode, TRecordMode::Window);
             // The 0x prefix selects hexadecimal, so this is 27262980; the next row gives its
             // number in decimal. A value wider than 32 bits, such as 0x1ffffffff, is refused.
             EXPECT_EQ(a.Window, 0x1a00004);
         }},
        {{"--window", "4194305"}, [](const TRecordArguments& a) { EXPECT_EQ(a.Window, 4194305); }},
        {{"--full-screen", "--format", "mp4", "--rate", "25", "--size", "1280x720", "--cursor",
          "--duration", "2.5"},
         [](const TRecordArguments& a) {
             EXPECT_EQ(a.RecordMode, TRecordMode::FullScreen);
             // The format is stored in capitals however it was typed.
             EXPECT_EQ(a.VideoType, "MP4");
             EXPECT_EQ(a.VideoRate, 25);
             // The typed x becomes an asterisk. The size rows below show that a label after the
             // numbers is dropped and that "auto" becomes "Auto".
             EXPECT_EQ(a.VideoSize, "1280*720");
             EXPECT_TRUE(a.CursorCapture);
             // Fractions of a second are kept here, whereas --limit-time refuses 1.5.
             EXPECT_DOUBLE_EQ(a.DurationSeconds, 2.5);
         }},
        {{"--full-screen", "--size", "640*480 (VGA)"},
         [](const TRecordArguments& a) { EXPECT_EQ(a.VideoSize, "640*480"); }},
        {{"--full-screen", "--size", "auto"},
         [](const TRecordArguments& a) { EXPECT_EQ(a.VideoSize, "Auto"); }},
        {{"--camera", "Integrated Camera", "--audio", "WindowsDefaultDevices"},
         [](const TRecordArguments& a) {
             EXPECT_EQ(a.RecordMode, TRecordMode::Camera);
             EXPECT_EQ(a.Camera, "Integrated Camera");
             EXPECT_EQ(a.Audio, "WindowsDefaultDevices");
             // The field is filled with "None" and not left empty as it is without any --audio, so
             // a second input from the settings does not join the one named here.
             EXPECT_EQ(a.SecondAudio, "None") << "one --audio: no second input";
         }},
        // A second --audio is recorded together with the first.
        {{"--full-screen", "--audio", "Built-in Microphone", "--audio", "Monitor of Speakers"},
         [](const TRecordArguments& a) {
             EXPECT_EQ(a.Audio, "Built-in Microphone");
             EXPECT_EQ(a.SecondAudio, "Monitor of Speakers");
         }},
        {{"--full-screen", "--limit-time", "-1", "--limit-size", "700"},
         [](const TRecordArguments& a) {
             // The -1 stands as an argument of its own and is still read as the value, not as an
             // unknown option.
             EXPECT_EQ(a.LimitVideoTime, -1);
             EXPECT_EQ(a.LimitVideoSize, 700);
         }},
        // The extension names the container; --format may repeat it in any case.
        {{"--full-screen", "--output", "clips/a.MOV"},
         [](const TRecordArguments& a) {
             // With no --format the type comes from the extension, in capitals; the path itself
             // keeps its spelling.
             EXPECT_EQ(a.VideoType, "MOV");
             EXPECT_EQ(a.Output, "clips/a.MOV");
         }},
        {{"--full-screen", "--format", "flv", "--output", "a.flv"},
         [](const TRecordArguments& a) { EXPECT_EQ(a.VideoType, "FLV"); }},
        {{"--full-screen", "--codec", "H264", "--output", "a.mov"},
         [](const TRecordArguments& a) { EXPECT_EQ(a.VideoCodec, TVideoCodec::H264); }},
        // Classic suits every format; h264 without --format is checked against the settings'.
        {{"--full-screen", "--codec", "classic", "--format", "WMV"},
         [](const TRecordArguments& a) { EXPECT_EQ(a.VideoCodec, TVideoCodec::Classic); }},
        {{"--full-screen", "--codec", "h264"},
         [](const TRecordArguments& a) { EXPECT_FALSE(a.VideoType); }},
        {{"--list-devices"},
         [](const TRecordArguments& a) { EXPECT_EQ(a.Action, TRecordAction::ListDevices); }},
        {{"--help"}, [](const TRecordArguments& a) { EXPECT_EQ(a.Action, TRecordAction::Help); }},
        {{"-h"}, [](const TRecordArguments& a) { EXPECT_EQ(a.Action, TRecordAction::Help); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        TRecordArguments a;
        QString error;
        // A failed parse ends the whole test here, so no check reads a result that was not
        // accepted, and the later rows do not run.
        ASSERT_TRUE(ParseRecordArguments(c.args, a, error)) << error.toStdString();
        c.check(a);
    }
}

// Limits are tested just outside the accepted range: a rate of 26 fails where 25 passes above.
// Some refusals need two options together: h264 with a.wmv fails because the extension sets WMV,
// which the message then names.
TEST(RecordArguments, RefusedCommandLinesSayWhy) {
    const struct {
        QStringList args;
        const char* reason; // part of the error text
    } cases[] = {
        {{}, "Choose one of"},
        {{"--area", "1,2,3,4", "--full-screen"}, "Choose one of"},
        {{"--area", "1,2,3"}, "--area"},
        {{"--area", "1,2,0,4"}, "--area"},
        {{"--area", "a,b,c,d"}, "--area"},
        {{"--window", "0"}, "--window"},
        {{"--window", "0xZZ"}, "--window"},
        {{"--window", "0x1ffffffff"}, "--window"},
        {{"--camera", ""}, "--camera"},
        {{"--full-screen", "--audio", ""}, "--audio"},
        {{"--full-screen", "--audio", "Mic", "--audio", ""}, "--audio"},
        {{"--full-screen", "--audio", "A", "--audio", "B", "--audio", "C"}, "more than twice"},
        {{"--full-screen", "--format", "avi"}, "--format"},
        {{"--full-screen", "--rate", "2"}, "--rate"},
        {{"--full-screen", "--rate", "26"}, "--rate"},
        {{"--full-screen", "--rate", "ten"}, "--rate"},
        {{"--full-screen", "--size", "huge"}, "--size"},
        {{"--full-screen", "--size", "9000x100"}, "--size"},
        {{"--full-screen", "--limit-time", "1.5"}, "--limit-time"},
        {{"--full-screen", "--limit-size", "lots"}, "--limit-size"},
        {{"--full-screen", "--duration", "0"}, "--duration"},
        {{"--full-screen", "--duration", "nan"}, "--duration"},
        {{"--full-screen", "--duration", "3000000"}, "--duration"},
        {{"--full-screen", "--output", "a.avi"}, "--output"},
        {{"--full-screen", "--output", "noextension"}, "--output"},
        {{"--full-screen", "--format", "WMV", "--output", "a.mp4"}, "--format is WMV"},
        {{"--full-screen", "--rate", "10", "--rate", "12"}, "more than once"},
        {{"--full-screen", "--codec", "vp9"}, "--codec is classic or h264"},
        {{"--full-screen", "--codec", "h264", "--format", "wmv"}, "MP4, MOV or FLV, not WMV"},
        {{"--full-screen", "--codec", "h264", "--output", "a.wmv"}, "MP4, MOV or FLV, not WMV"},
        {{"--full-screen", "--frobnicate"}, "Unknown option"},
        {{"--full-screen", "--rate"}, "Missing value"},
        {{"--full-screen", "stray"}, "Unexpected argument"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        TRecordArguments a;
        QString error;
        // Unlike the assertion in the first test, this lets the loop go on, so one run reports
        // every row that fails.
        EXPECT_FALSE(ParseRecordArguments(c.args, a, error));
        // The match is case-sensitive and covers a part of the text, so the rest of a message can
        // be reworded without touching the table.
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << error.toStdString();
    }
}
