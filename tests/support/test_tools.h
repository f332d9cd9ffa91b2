#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVector>
#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <sys/types.h>

// What tests of every layer use, without any of the program's code: scratch folders, child
// programs, and the ffmpeg/ffprobe oracles that judge a recorded file.

// A scratch folder below $MAROWEN_TEST_WORK (or the system's temporary folder).
QTemporaryDir MakeScratchDir();

// Runs a program with an argument list; its standard output in AOutput. True on exit code 0.
bool RunTool(const QString& AProgram, const QStringList& AArguments, QByteArray* AOutput = nullptr,
             int ATimeoutMs = 120000);
// Writes a file that begins as a PNG does but is no picture (a watermark that cannot be read);
// false when it cannot be written.
bool WriteNotAPicture(const QString& AFileName);
// ffmpeg -nostdin -y -loglevel error ARGS.
bool RunFfmpeg(const QStringList& AArguments);

// A suite whose tests share one generated stereo 440 Hz tone of ASeconds ("tone.wav" in a
// scratch folder), made once for the suite.
template <int ASeconds> class TToneSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Dir = new QTemporaryDir(MakeScratchDir());
        Wav = Dir->filePath(QStringLiteral("tone.wav"));
        ASSERT_TRUE(RunFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                               QStringLiteral("sine=f=440:r=44100:d=%1").arg(ASeconds),
                               QStringLiteral("-ac"), QStringLiteral("2"), Wav}));
    }
    static void TearDownTestSuite() {
        delete Dir;
        Dir = nullptr;
    }
    static inline QTemporaryDir* Dir = nullptr;
    static inline QString Wav;
};

// A program running in the background, started with an argument list; killed when this
// object goes. fork and exec rather than QProcess, as RunTool does: after a QProcess start the
// thread checker loses track of the main thread's locks.
class TChildProcess {
public:
    TChildProcess() = default;
    TChildProcess(const TChildProcess&) = delete;
    TChildProcess& operator=(const TChildProcess&) = delete;
    ~TChildProcess();

    // AEnvironment: "NAME=VALUE" entries added to (or replacing) ours.
    bool Start(const QString& AProgram, const QStringList& AArguments,
               const QStringList& AEnvironment = {});
    // True when it has ended within ATimeoutMs; its exit code (or -1) in *ACode.
    bool Wait(int ATimeoutMs, int* ACode = nullptr);
    void Signal(int ASignal);
    pid_t Pid() const { return FPid; }

private:
    pid_t FPid = -1;
};

// Starts Xvfb in AServer with one screen of AScreen ("1024x768x24") on a display number that
// the server picks itself, so that tests starting servers side by side never pick the same.
// The display's name (":N") once it accepts connections; empty when it did not start.
QString StartXServer(QProcess& AServer, const QString& AScreen);

// An idle null sink renders (and so feeds its monitor) up to two seconds ahead, then sleeps,
// unlike a sound card; a recording that starts then gets its first sound late. Silence
// played with a short latency makes it render in small blocks, as a sound card's input
// does, from its next wake-up on (so within two seconds).
class TSinkKeeper {
public:
    explicit TSinkKeeper(const QString& ASink, bool AWaitForSmallBlocks = true);

private:
    TChildProcess FProcess;
};

// A sound server of its own with one null sink (its monitor the default input): to be
// stopped or killed in the middle of a recording, or to record without sharing the server of
// scripts/test with other tests. While it lives, PULSE_SERVER points at it, for this program
// and the programs it starts. Its session bus address leads nowhere: on a bus the machine
// offers (dbus-x11 autolaunches one per display) it would find org.PulseAudio1 taken by the
// server of scripts/test or another and exit.
class TPrivateSoundServer {
public:
    static constexpr const char* Description = "MarowenSecondSink";

    explicit TPrivateSoundServer(const QString& ADir);
    ~TPrivateSoundServer();
    TPrivateSoundServer(const TPrivateSoundServer&) = delete;
    TPrivateSoundServer& operator=(const TPrivateSoundServer&) = delete;
    bool Ready() const;
    void Kill();
    void Freeze();

private:
    QString FServer;
    QByteArray FOldServer;
    TChildProcess FProcess;
    std::unique_ptr<TSinkKeeper> FKeeper;
};

// ffprobe's view of a file; empty objects when it cannot open it.
struct TProbe {
    bool Opened = false;
    QJsonObject Format;
    QList<QJsonObject> Streams;
    // The first stream of that type ("audio", "video"), empty if none.
    QJsonObject Stream(const QString& AType) const;
    double Duration() const;
};
TProbe Probe(const QString& AFileName);
// Decoded video frames of the first video stream, -1 on failure.
int CountVideoFrames(const QString& AFileName);
// The types of the top-level boxes of an MP4 or MOV file, in file order ("ftyp", "moov", ...).
QStringList TopLevelBoxes(const QString& AFileName);
// Whether an MP4 or MOV file is a standard one: one index (moov) before the media, no fragments.
bool IsStandardMp4(const QStringList& ABoxes);
// The file decoded to mono signed 16-bit samples at ARate.
QVector<int16_t> DecodeMono(const QString& AFileName, int ARate);
// Frequency from zero crossings of samples in [AFromS, AToS).
double ToneFrequency(const QVector<int16_t>& ASamples, int ARate, double AFromS, double AToS);
// The share (0..1) of the energy of samples [AFrom, ATo) that lies at AFrequency: about 1 for
// a pure tone of it, the tone's share of the window for a tone that starts or ends inside it,
// near 0 for other pitches and noise (which fool a zero-crossing count).
double ToneShare(const QVector<int16_t>& ASamples, int ARate, int AFrom, int ATo,
                 double AFrequency);
