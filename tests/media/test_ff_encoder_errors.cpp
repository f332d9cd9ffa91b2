/*
 * Makes the encoder fail at each stage of its use and checks that the message names the cause and
 * that the files on disk are left as they should be. The stages follow the order of calls: load
 * the libraries, add a task, set its output, start. Up to the output, a failure is a false or
 * negative result with its text in LastErrMsg; once the task runs, it arrives as terminate events,
 * which the log collects. Most tests that run a task also count the pictures in the file it left.
 */
#include "media_test_support.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

using EncoderErrors = TToneSuite<2>;

} // namespace

TEST_F(EncoderErrors, LoadAVLibNamesWhatIsMissing) {
    TFFEncoder encoder;
    // The state belongs to the encoder object: a new one starts as not loaded, whatever earlier
    // tests have loaded in this process.
    EXPECT_FALSE(encoder.AVLibLoaded());
    ASSERT_TRUE(encoder.LoadAVLib()) << encoder.LastErrMsg().toStdString();
    EXPECT_TRUE(encoder.AVLibLoaded());

    // Each use checks what its own format needs, and only that.
    const struct {
        // Encoders and muxers that count as missing. Hiding libmp3lame and mp3 leaves WMV, MP4 and
        // MOV usable, while for MP3 the message has to name both and not stop at the first.
        QStringList unavailable;
        // Case does not matter: "wmv" is checked for the asf muxer. A format that is not known,
        // such as MKV, fails even with nothing hidden.
        const char* format;
        QStringList said; // empty: loads
    } cases[] = {
        {{"libmp3lame", "mp3"}, "WMV", {}},
        {{"libmp3lame", "mp3"}, "MP4", {}},
        {{"libmp3lame", "mp3"}, "MOV", {}},
        {{"libmp3lame", "mp3"}, "", {}},
        {{"libmp3lame", "mp3"}, "MP3", {"encoder libmp3lame", "muxer mp3"}},
        {{"msmpeg4"}, "WMV", {"encoder msmpeg4"}},
        {{"msmpeg4"}, "MP4", {}},
        {{"aac"}, "MOV", {"encoder aac"}},
        {{"flv"}, "FLV", {"muxer flv"}},
        {{"asf"}, "wmv", {"muxer asf"}},
        {{}, "MKV", {"format MKV"}},
    };
    for (const auto& c : cases) {
        TFFEncoder lacking;
        lacking.SetUnavailableForTesting(c.unavailable);
        const bool loaded = lacking.LoadAVLib(QString(), QString::fromLatin1(c.format));
        EXPECT_EQ(loaded, c.said.isEmpty())
            << c.format << " " << lacking.LastErrMsg().toStdString();
        // A failed load must not leave the encoder marked as loaded.
        EXPECT_EQ(lacking.AVLibLoaded(), loaded) << c.format;
        for (const QString& s : c.said)
            EXPECT_TRUE(lacking.LastErrMsg().contains(s))
                << c.format << ": " << lacking.LastErrMsg().toStdString();
    }
    // H.264 needs libx264 in place of the format's own video encoder.
    for (const char* format : {"MP4", "MOV", "FLV"}) {
        TFFEncoder noX264;
        noX264.SetUnavailableForTesting({"libx264"});
        EXPECT_FALSE(noX264.LoadAVLib(QString(), format, "libx264")) << format;
        EXPECT_TRUE(noX264.LastErrMsg().contains("encoder libx264"))
            << noX264.LastErrMsg().toStdString();
        // The same encoder loads once libx264 is no longer asked for, so an earlier failure does
        // not stick.
        EXPECT_TRUE(noX264.LoadAVLib(QString(), format)) << format;
    }
    TFFEncoder noMpeg4;
    noMpeg4.SetUnavailableForTesting({"mpeg4"});
    EXPECT_TRUE(noMpeg4.LoadAVLib(QString(), "MOV", "libx264"))
        << noMpeg4.LastErrMsg().toStdString();
    // Without libx264 the format's own video encoder is needed again, and that is the hidden one.
    // The success just before must not be reused.
    EXPECT_FALSE(noMpeg4.LoadAVLib(QString(), "MOV"));
    // A success for one format does not cover the next one.
    TFFEncoder both;
    both.SetUnavailableForTesting({"libmp3lame"});
    EXPECT_TRUE(both.LoadAVLib(QString(), "WMV"));
    EXPECT_FALSE(both.LoadAVLib(QString(), "MP3"));
}

TEST_F(EncoderErrors, AddTaskFailsWithAMessageThatSaysWhat) {
    // Has to live through all cases: those that use its id must fail for their options, not
    // because the adapter is gone. "999999999" is a number without an adapter, and "abc" is no
    // number at all.
    TTestFrameSource source;
    const QString id = source.Adapter.IdText();
    const struct {
        QString File;
        QString Options;
        QStringList Said;
    } cases[] = {
        {Dir->filePath("nofile.wav"), "", {"nofile.wav", "No such file"}},
        {Wav, "-foo 1", {"-foo"}},
        {Wav, "-f nosuchformat", {"nosuchformat", "-f"}},
        {Wav, "-ar", {"-ar"}},
        {"999999999",
         "-f frameinput -input_type canvas -pix_fmt bgr24 -r 15/1 -s 64x48",
         {"999999999"}},
        {"abc", "-f frameinput -r 15/1 -s 64x48", {"abc"}},
        {id, "-f frameinput -input_type canvas -pix_fmt bgr24 -r 15/1", {"-s"}},
        {id, "-f frameinput -pix_fmt rgb24 -s 64x48", {"-pix_fmt"}},
        {id, "-f frameinput -input_type window -s 64x48", {"-input_type"}},
    };
    for (const auto& c : cases) {
        // A new encoder for each case, so that LastErrMsg cannot hold the text of an earlier one.
        TFFEncoder encoder;
        EXPECT_LT(encoder.AddTask(c.File, InputOptions(c.Options)), 0) << c.Options.toStdString();
        for (const QString& said : c.Said)
            EXPECT_TRUE(encoder.LastErrMsg().contains(said))
                << c.Options.toStdString() << ": " << encoder.LastErrMsg().toStdString();
    }
}

TEST_F(EncoderErrors, SetOutputFailsWithAMessageAndLeavesNoFile) {
    const QString blocked = Wav + "/x.mp3"; // below a file, not a folder
    // Where an option's value is refused, the message names the value and the option. For f.abc
    // the extension gives no format, so it points to -f. In i.mp3 the encoder itself exists, but
    // an MP3 file cannot hold AAC.
    const struct {
        QString File;
        QString Options;
        QStringList Said;
    } cases[] = {
        {Dir->filePath("a.mp3"), "-bar x", {"-bar"}},
        {Dir->filePath("b.mp3"), "-c:a nosuch", {"nosuch", "-c:a"}},
        {Dir->filePath("c.mp4"), "-c:v nosuchvideo", {"nosuchvideo", "-c:v"}},
        {Dir->filePath("d.mp3"), "-c:a libmp3lame -ar 12345", {"12345", "-ar"}},
        {Dir->filePath("e.wmv"), "-c:a wmav2 -b:a 1k", {"wmav2", "-b:a"}},
        {Dir->filePath("f.abc"), "", {"-f"}},
        {Dir->filePath("g.out"), "-f nosuchmuxer", {"nosuchmuxer", "-f"}},
        {Dir->filePath("missing/h.mp3"), "-c:a libmp3lame", {"missing/h.mp3", "No such file"}},
        {blocked, "-c:a libmp3lame", {"Not a directory"}},
        {Dir->filePath("i.mp3"), "-c:a aac", {"mp3", "aac"}},
    };
    for (const auto& c : cases) {
        TFFEncoder encoder;
        const int task = encoder.AddTask(Wav, TInputOptions());
        // The input is good, so what fails below is the output.
        ASSERT_EQ(task, 0) << encoder.LastErrMsg().toStdString();
        EXPECT_LT(encoder.SetOutput(task, c.File, OutputOptions(c.Options)), 0)
            << c.Options.toStdString();
        for (const QString& said : c.Said)
            EXPECT_TRUE(encoder.LastErrMsg().contains(said))
                << c.Options.toStdString() << ": " << encoder.LastErrMsg().toStdString();
        EXPECT_FALSE(QFile::exists(c.File)) << c.File.toStdString();
        EXPECT_LT(encoder.Start(1), 0); // a task without output does not start
    }
}

// The video encoder's own options: one it does not know, or a value it refuses, fails the
// output with the option named.
TEST_F(EncoderErrors, VideoEncoderOptionsItRefusesAreNamed) {
    // In turn: an option the encoder lacks, a pixel format it does not support, a value it does
    // not know, and two values that are each valid but do not go together, as H.264's main profile
    // has no 4:4:4.
    const struct {
        QString Options;
        QStringList Said;
    } cases[] = {
        {"-c:v mpeg4 -preset fast", {"mpeg4", "does not take the option -preset"}},
        {"-c:v mpeg4 -pix_fmt yuv444p", {"mpeg4", "yuv444p", "-pix_fmt"}},
        {"-c:v libx264 -preset sluggish", {"libx264", "-preset sluggish"}},
        {"-c:v libx264 -profile:v main -pix_fmt yuv444p", {"libx264", "-profile:v main"}},
    };
    for (const auto& c : cases) {
        // Declared before the encoder, so it is destroyed after it and the adapter exists as long
        // as the encoder may use it.
        TTestFrameSource source;
        TFFEncoder encoder;
        const int task =
            encoder.AddTask(source.Adapter.IdText(), FrameInputOptions("15/1", 64, 48));
        ASSERT_EQ(task, 0) << encoder.LastErrMsg().toStdString();
        const QString file = Dir->filePath("refused.mp4");
        EXPECT_LT(encoder.SetOutput(task, file, OutputOptions(c.Options)), 0)
            << c.Options.toStdString();
        for (const QString& said : c.Said)
            EXPECT_TRUE(encoder.LastErrMsg().contains(said))
                << c.Options.toStdString() << ": " << encoder.LastErrMsg().toStdString();
        EXPECT_FALSE(QFile::exists(file));
    }
}

// An output that may replace a file (the user chose it in a save dialog).
TEST_F(EncoderErrors, AReplacedFileIsKeptUntilTheTaskWrites) {
    const QString out = Dir->filePath("kept.mp3");
    {
        QFile f(out);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old content");
    }
    {
        // The block destroys the encoder before the file is read, so the check below covers
        // RemoveTask and the destructor too.
        TFFEncoder encoder;
        ASSERT_EQ(encoder.AddTask(Wav, TInputOptions()), 0);
        TOutputOptions options = OutputOptions("-c:a libmp3lame");
        options.ReplaceExisting = true;
        ASSERT_GE(encoder.SetOutput(0, out, options), 0);
        // The task was never started: setting an output with ReplaceExisting must not yet empty
        // the old file.
        EXPECT_GE(encoder.RemoveTask(0), 0);
    }
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("old content"));
}

// A disk that fills while writing: the task ends with an exception and the file plays.
TEST_F(EncoderErrors, AFullDiskEndsTheTaskAndLeavesAPlayableFile) {
    const struct {
        const char* Type;
        const char* Extension;
        // Size in bytes of the pretended disk. The finished file, trailer included, must not be
        // larger.
        int64_t Disk;
        // Bytes of the disk kept back so that the file can still be closed. For MP4, 6 MiB less 4
        // MiB leave 2 MiB to record into before the task ends.
        int64_t Reserve;
        const char* Said;
    } cases[] = {
        // MP4 reaches the file a fragment (a second) at a time: the reserve holds two.
        {"MP4", ".mp4", 6 << 20, 4 << 20, "disk is full"},
        {"WMV", ".wmv", 1200 * 1024, 256 * 1024, "disk is full"},
        // Without a reserve the write itself fails; ASF still opens without its trailer.
        {"WMV", ".wmv", 1200 * 1024, 0, "No space left"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Type) + " reserve " + std::to_string(c.Reserve));
        // The reserve in the name keeps the two WMV cases apart: full262144.wmv and full0.wmv.
        const QString out =
            Dir->filePath(QStringLiteral("full%1%2").arg(c.Reserve).arg(c.Extension));
        const int64_t disk = c.Disk;
        TTestFrameSource source(true);
        TFFEncoder encoder;
        encoder.TriggerEventInMainThread = false;
        // Set before the output is opened, so that the limit holds from the first byte.
        encoder.SetDiskSpaceForTesting(disk, c.Reserve);
        TEventLog log(encoder);
        ASSERT_EQ(
            encoder.AddTask(source.Adapter.IdText(), FrameInputOptions("15/1", 320, 240, false)),
            0);
        ASSERT_GE(encoder.AddInput(0, Wav, TInputOptions()), 0);
        ASSERT_GE(encoder.SetOutput(
                      0, out, OutputOptions(RecorderOutputOptions(c.Type, "320x240", "15/1"))),
                  0)
            << encoder.LastErrMsg().toStdString();
        // Nothing in this test stops the recording; it is the full disk that ends it.
        ASSERT_GE(encoder.Start(1), 0);
        ASSERT_TRUE(log.WaitForEnd());
        const auto ends = log.Terminates();
        // One task gives two terminate events. The second repeats the exception and the message of
        // the first, so a listener that looks only at the last one still learns the cause.
        ASSERT_EQ(ends.size(), 2u);
        EXPECT_TRUE(ends[0].Exception);
        EXPECT_FALSE(ends[0].Finished);
        EXPECT_TRUE(ends[0].ExceptionMsg.contains(c.Said)) << ends[0].ExceptionMsg.toStdString();
        EXPECT_TRUE(ends[1].Exception);
        EXPECT_EQ(ends[1].ExceptionMsg, ends[0].ExceptionMsg);
        EXPECT_LE(QFile(out).size(), disk);
        const TProbe probe = Probe(out);
        ASSERT_TRUE(probe.Opened);
        EXPECT_FALSE(probe.Stream("video").isEmpty());
        // That the file opens is not enough: pictures must also decode from it.
        EXPECT_GT(CountVideoFrames(out), 0);
    }
}

TEST_F(EncoderErrors, ARefusedFrameEndsTheTaskWithAnException) {
    const QString out = Dir->filePath("refused.wmv");
    TTestFrameSource source;
    // Frames are counted from 1: the fifth is refused, so four reach the file.
    source.FailAtFrame = 5;
    TFFEncoder encoder;
    encoder.TriggerEventInMainThread = false;
    TEventLog log(encoder);
    ASSERT_EQ(encoder.AddTask(source.Adapter.IdText(), FrameInputOptions("15/1", 160, 120, false)),
              0);
    ASSERT_GE(
        encoder.SetOutput(0, out, OutputOptions(RecorderOutputOptions("WMV", "160x120", "15/1"))),
        0);
    ASSERT_GE(encoder.Start(1), 0);
    ASSERT_TRUE(log.WaitForEnd());
    const auto ends = log.Terminates();
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_TRUE(ends[1].Exception);
    EXPECT_TRUE(ends[1].ExceptionMsg.contains("frame 5")) << ends[1].ExceptionMsg.toStdString();
    // Exactly the frames before the refused one: the failure must not lose those already taken,
    // nor add any.
    EXPECT_EQ(CountVideoFrames(out), 4);
}

TEST_F(EncoderErrors, AnAdapterDestroyedDuringTheRecordingEndsItWithAnException) {
    const QString out = Dir->filePath("gone.wmv");
    // Held by pointer so that the test can destroy the source, and its adapter with it, while the
    // task is running.
    auto source = std::make_unique<TTestFrameSource>();
    TFFEncoder encoder;
    encoder.TriggerEventInMainThread = false;
    TEventLog log(encoder);
    ASSERT_EQ(encoder.AddTask(source->Adapter.IdText(), FrameInputOptions("25/1", 160, 120)), 0);
    ASSERT_GE(
        encoder.SetOutput(0, out, OutputOptions(RecorderOutputOptions("WMV", "160x120", "25/1"))),
        0);
    ASSERT_GE(encoder.Start(1), 0);
    // Waits until three frames were handed over, so that the recording is under way and the file
    // has something to keep.
    while (source->Frames < 3)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    source.reset();
    ASSERT_TRUE(log.WaitForEnd());
    EXPECT_TRUE(log.Terminates().back().Exception);
    EXPECT_TRUE(log.Terminates().back().ExceptionMsg.contains("no longer exists"));
    // At least three, not exactly: more frames may be taken between the end of the wait and the
    // reset.
    EXPECT_GE(CountVideoFrames(out), 3);
}
