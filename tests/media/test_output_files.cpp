#include "media/output_rewriter.h"
#include "media_test_support.h"

#include <QCryptographicHash>
#include <QFile>
#include <gtest/gtest.h>

// The output file: created as ours only, MP4 and MOV finished into standard files, and the
// rewrite that finishes them (also after a crash).

namespace {

QByteArray ReadFile(const QString& AFileName) {
    QFile f(AFileName);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteFile(const QString& AFileName, const QByteArray& AData) {
    QFile f(AFileName);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(AData);
}

// The decoded stream (ASelector "v" or "a") as raw data, so that two files compare by content.
QByteArray Decoded(const QString& AFileName, const QString& ASelector) {
    QByteArray out;
    const QStringList format = ASelector == "v" ? QStringList{"-fps_mode", "passthrough", "-f",
                                                              "rawvideo",  "-pix_fmt",    "yuv420p"}
                                                : QStringList{"-f", "s16le"};
    if (!RunTool("ffmpeg",
                 QStringList{"-nostdin", "-v", "error", "-i", AFileName, "-map", "0:" + ASelector} +
                     format + QStringList{"-"},
                 &out))
        return {};
    return out;
}

class OutputFiles : public ::testing::Test {
protected:
    void SetUp() override {
        Dir = std::make_unique<QTemporaryDir>(MakeScratchDir());
        ASSERT_TRUE(Dir->isValid());
    }
    QString File(const QString& AName) const { return Dir->filePath(AName); }

    // Three seconds of moving picture and a tone.
    QString Source() {
        const QString input = File("source.mkv");
        if (!QFile::exists(input)) {
            EXPECT_TRUE(RunFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:d=3", "-f",
                                   "lavfi", "-i", "sine=f=440:r=44100:d=3", "-c:v", "ffv1", "-c:a",
                                   "pcm_s16le", input}));
        }
        return input;
    }

    TTerminateInfo Encode(const QString& AInput, const QString& AOutput, const QString& AOptions,
                          bool AReplace = false) {
        TOutputOptions options = OutputOptions(AOptions);
        options.ReplaceExisting = AReplace;
        return EncodeFile(AInput, AOutput, options);
    }

    std::unique_ptr<QTemporaryDir> Dir;
};

const QString RecordingOptions = "-c:a aac -strict experimental -ac 2 -ar 44100 -b:a 128k "
                                 "-c:v mpeg4 -b:v 2000k";

} // namespace

// Written as fragments while they run, MP4 and MOV end as standard files whose pictures and
// sound are those of the same encode written straight into a standard file (.m4v: the same
// muxer, never fragmented).
TEST_F(OutputFiles, Mp4AndMovEndAsStandardFilesWithTheEncodedPicturesAndSound) {
    const QString input = Source();
    const QString reference = File("reference.m4v");
    ASSERT_FALSE(Encode(input, reference, RecordingOptions).Exception);
    ASSERT_FALSE(TopLevelBoxes(reference).contains("moof"));
    const QByteArray video = Decoded(reference, "v");
    const QByteArray audio = Decoded(reference, "a");
    ASSERT_EQ(video.size(), 75 * 320 * 240 * 3 / 2);
    ASSERT_GT(audio.size(), 2 * 2 * 44100 * 29 / 10);

    for (const char* extension : {"mp4", "mov"}) {
        SCOPED_TRACE(extension);
        const QString out = File(QString("out.") + extension);
        const TTerminateInfo end = Encode(input, out, RecordingOptions);
        ASSERT_FALSE(end.Exception) << end.ExceptionMsg.toStdString();
        EXPECT_TRUE(end.Finished);
        const QStringList boxes = TopLevelBoxes(out);
        EXPECT_TRUE(IsStandardMp4(boxes)) << boxes.join(' ').toStdString();
        EXPECT_FALSE(QFile::exists(RewriteTempName(out)));
        const QByteArray outVideo = Decoded(out, "v");
        const QByteArray outAudio = Decoded(out, "a");
        EXPECT_EQ(outVideo.size(), video.size());
        EXPECT_TRUE(outVideo == video);
        EXPECT_EQ(outAudio.size(), audio.size());
        EXPECT_TRUE(outAudio == audio);
        EXPECT_NEAR(Probe(out).Duration(), 3.0, 0.05);
    }
}

TEST_F(OutputFiles, ANameTakenBeforeTheStartIsNeitherWrittenNorFollowed) {
    const QString input = Source();
    const QString other = File("other.txt");
    WriteFile(other, "someone else's file");
    const struct {
        const char* name;
        std::function<void(const QString&)> take;
    } cases[] = {
        {"a file", [](const QString& n) { WriteFile(n, "a file that appeared"); }},
        {"a link to another file", [&](const QString& n) { QFile::link(other, n); }},
        {"a dangling link", [&](const QString& n) { QFile::link(File("nowhere.mp4"), n); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString out = File(QString("taken-%1.mp4").arg(c.name).replace(' ', '-'));
        c.take(out);
        const QByteArray before = ReadFile(out);
        const TTerminateInfo end = Encode(input, out, RecordingOptions);
        EXPECT_TRUE(end.Exception);
        EXPECT_TRUE(end.ExceptionMsg.contains("appeared")) << end.ExceptionMsg.toStdString();
        EXPECT_EQ(ReadFile(out), before);
        EXPECT_EQ(ReadFile(other), "someone else's file");
        EXPECT_FALSE(QFile::exists(File("nowhere.mp4")));
    }
    // An output that the user chose to replace is replaced.
    const QString replaced = File("replaced.mp4");
    WriteFile(replaced, "old");
    const TTerminateInfo end = Encode(input, replaced, RecordingOptions, true);
    ASSERT_FALSE(end.Exception) << end.ExceptionMsg.toStdString();
    EXPECT_EQ(CountVideoFrames(replaced), 75);
}

// A recording cut short ends in a damaged fragment. Finishing it after a crash keeps what came
// before; a normal finish refuses it and leaves the file as it was.
TEST_F(OutputFiles, ARewriteOfADamagedFileKeepsWhatCameBeforeOnlyWhenToldTo) {
    const QString fragmented = File("fragmented.mp4");
    ASSERT_TRUE(RunFfmpeg({"-i", Source(), "-c:v", "mpeg4", "-c:a", "aac", "-movflags",
                           "frag_keyframe+empty_moov", "-frag_duration", "500000", fragmented}));
    const QByteArray whole = ReadFile(fragmented);
    ASSERT_FALSE(IsStandardMp4(TopLevelBoxes(fragmented)));
    const QString cut = File("cut.mp4");
    WriteFile(cut, whole.left(whole.size() * 7 / 10));

    const TRewriteResult strict = RewriteOutputFile(cut, nullptr, false);
    EXPECT_FALSE(strict.Ok);
    EXPECT_TRUE(strict.Error.contains(cut)) << strict.Error.toStdString();
    EXPECT_EQ(ReadFile(cut), whole.left(whole.size() * 7 / 10));
    EXPECT_FALSE(QFile::exists(RewriteTempName(cut)));

    const TRewriteResult tolerant = RewriteOutputFile(cut, nullptr, true);
    ASSERT_TRUE(tolerant.Ok) << tolerant.Error.toStdString();
    EXPECT_TRUE(IsStandardMp4(TopLevelBoxes(cut)));
    const int frames = CountVideoFrames(cut);
    EXPECT_GE(frames, 75 * 5 / 10);
    EXPECT_LT(frames, 75);
    EXPECT_FALSE(QFile::exists(RewriteTempName(cut)));

    // Nothing readable: refused, left alone.
    const QString junk = File("junk.mp4");
    WriteFile(junk, QByteArray(4000, 'x'));
    const TRewriteResult none = RewriteOutputFile(junk, nullptr, true);
    EXPECT_FALSE(none.Ok);
    EXPECT_EQ(ReadFile(junk), QByteArray(4000, 'x'));
    EXPECT_FALSE(QFile::exists(RewriteTempName(junk)));
}

// The sound ends where its input ends, whatever part of the encoder's last frame it fills:
// WMA's last samples are whole only with a frame after them, and fade out without it, by up to
// a frame (46 ms). Pictures of one second beside it give the file's time of the input's start.
TEST_F(OutputFiles, SoundEndsWhereItsInputEnds) {
    constexpr int rate = 44100, wmaFrame = 2048;
    const struct {
        const char* name;
        int samples;
    } lengths[] = {{"whole frames", 20 * wmaFrame},
                   {"one sample over", 20 * wmaFrame + 1},
                   {"half a frame over", 20 * wmaFrame + wmaFrame / 2},
                   {"one sample short of a frame", 21 * wmaFrame - 1}};
    for (const auto& length : lengths) {
        const QString input = File(QStringLiteral("tone%1.mkv").arg(length.samples));
        ASSERT_TRUE(RunFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=25:d=1", "-f",
                               "lavfi", "-i", "sine=f=1000:r=44100", "-af",
                               QStringLiteral("atrim=end_sample=%1").arg(length.samples), "-ac",
                               "2", "-c:v", "ffv1", "-c:a", "pcm_s16le", input}));
        for (const char* type : {"WMV", "MP4"}) {
            SCOPED_TRACE(std::string(length.name) + ", " + type);
            const QString output =
                File(QStringLiteral("tone%1.%2").arg(length.samples).arg(QString(type).toLower()));
            const TTerminateInfo end =
                Encode(input, output, RecorderOutputOptions(type, "64x48", "25"));
            ASSERT_FALSE(end.Exception) << end.ExceptionMsg.toStdString();
            const double start =
                Probe(output).Stream("video").value("start_time").toString().toDouble();
            EXPECT_NEAR(ToneEndS(output), start + double(length.samples) / rate, 0.002);
        }
    }
}
