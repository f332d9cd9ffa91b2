/*
 * Runs outside programs for the tests and measures the files and sounds they produce. Short
 * commands go through RunTool, which collects the standard output over a pipe and reduces the
 * outcome to one bool; the ffmpeg, ffprobe and pactl helpers build on it. Programs that stay in
 * the background are held by their pid in a TChildProcess, on which the sound helpers rest, while
 * the X server lives in a QProcess of the caller. A private sound server changes PULSE_SERVER for
 * the whole test process, so several of them must go in reverse order of creation.
 */
#include "support/test_tools.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <chrono>
#include <cmath>
#include <cstring>
#include <numbers>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

QTemporaryDir MakeScratchDir() {
    QString base = qEnvironmentVariable("MAROWEN_TEST_WORK");
    if (base.isEmpty())
        base = QDir::tempPath();
    // QTemporaryDir replaces XXXXXX with random characters, so tests running side by side get
    // different folders.
    return QTemporaryDir(base + QStringLiteral("/media-XXXXXX"));
}

// fork and exec rather than QProcess: after a QProcess start ThreadSanitizer no longer sees
// the main thread's mutex operations and reports races that are not there.
bool RunTool(const QString& AProgram, const QStringList& AArguments, QByteArray* AOutput,
             int ATimeoutMs) {
    // Owns the text that argv points into, so it must not change once the pointers are taken. Both
    // are built before the fork, which leaves the child only system calls to make.
    std::vector<QByteArray> storage{AProgram.toLocal8Bit()};
    for (const QString& a : AArguments)
        storage.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& a : storage)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    int pipeFds[2];
    // Close-on-exec keeps the pipe's original descriptors out of the new program; the copies that
    // dup2 makes on 0 and 1 stay open. The parent closes its own write end after the fork, or it
    // would never see the end of the output.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return false;
    const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(devNull, 0);
        ::dup2(pipeFds[1], 1);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    ::close(devNull);
    if (pid < 0) {
        ::close(pipeFds[0]);
        return false;
    }
    QByteArray output;
    QElapsedTimer timer;
    timer.start();
    bool timedOut = false;
    for (;;) {
        // Computed anew each round, so that neither interruptions nor a slow trickle of output can
        // stretch the limit.
        const qint64 left = ATimeoutMs - timer.elapsed();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        pollfd p{pipeFds[0], POLLIN, 0};
        if (::poll(&p, 1, int(left)) <= 0)
            continue;
        char buffer[65536];
        // Zero bytes mean that every writer has closed the pipe, normally because the program
        // ended. An interrupted read is tried again.
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof(buffer));
        if (n > 0)
            output.append(buffer, int(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    ::close(pipeFds[0]);
    if (timedOut)
        ::kill(pid, SIGKILL);
    int status = 0;
    // Reaps the child after a kill too, so that no zombie is left behind.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Handed over on failure as well, with whatever arrived before the end or the timeout.
    if (AOutput)
        *AOutput = output;
    // A program that could not be executed exits with 127 and so counts as failed, as does one
    // ended by a signal.
    return !timedOut && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool WriteNotAPicture(const QString& AFileName) {
    QFile f(AFileName);
    return f.open(QIODevice::WriteOnly) && f.write("\x89PNG\r\n\x1a\n not really a picture") > 0;
}

bool RunFfmpeg(const QStringList& AArguments) {
    return RunTool(QStringLiteral("ffmpeg"),
                   QStringList{"-nostdin", "-y", "-hide_banner", "-loglevel", "error"} +
                       AArguments);
}

QJsonObject TProbe::Stream(const QString& AType) const {
    for (const auto& s : Streams)
        if (s.value("codec_type").toString() == AType)
            return s;
    return {};
}

double TProbe::Duration() const {
    // ffprobe writes the duration as a JSON string, hence the detour through toString; a missing
    // one gives 0.
    return Format.value("duration").toString().toDouble();
}

TProbe Probe(const QString& AFileName) {
    TProbe probe;
    QByteArray out;
    if (!RunTool(QStringLiteral("ffprobe"),
                 {"-v", "error", "-show_format", "-show_streams", "-of", "json", AFileName}, &out))
        return probe;
    const QJsonObject root = QJsonDocument::fromJson(out).object();
    probe.Opened = root.contains("format");
    probe.Format = root.value("format").toObject();
    for (const auto& s : root.value("streams").toArray())
        probe.Streams.append(s.toObject());
    return probe;
}

int CountVideoFrames(const QString& AFileName) {
    QByteArray out;
    if (!RunTool(QStringLiteral("ffprobe"),
                 {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                  "stream=nb_read_frames", "-of", "csv=p=0", AFileName},
                 &out))
        return -1;
    // Tells a real count of 0 from text that is no number, for which toInt returns 0 too.
    bool ok = false;
    const int n = out.trimmed().toInt(&ok);
    return ok ? n : -1;
}

QVector<int16_t> DecodeMono(const QString& AFileName, int ARate) {
    QByteArray out;
    QVector<int16_t> samples;
    if (!RunTool(QStringLiteral("ffmpeg"),
                 {"-nostdin", "-v", "error", "-i", AFileName, "-f", "s16le", "-ac", "1", "-ar",
                  QString::number(ARate), "-"},
                 &out))
        return samples;
    // Two bytes make one sample, so 5 bytes would give 2 samples. The bytes are copied as they
    // are, which relies on a little-endian machine.
    samples.resize(out.size() / 2);
    std::memcpy(samples.data(), out.constData(), size_t(samples.size()) * 2);
    return samples;
}

// A tone crosses zero twice per period: 880 crossings within one second give 880 / 2 / 1 = 440 Hz.
// The range is cut to the samples there are, and fewer than two of them give 0.
double ToneFrequency(const QVector<int16_t>& ASamples, int ARate, double AFromS, double AToS) {
    const int from = int(AFromS * ARate);
    const int to = std::min<int>(int(AToS * ARate), int(ASamples.size()));
    if (to - from < 2)
        return 0;
    int crossings = 0;
    for (int i = from + 1; i < to; ++i)
        if ((ASamples[i - 1] < 0) != (ASamples[i] < 0))
            ++crossings;
    return crossings / 2.0 / (double(to - from) / ARate);
}

double ToneShare(const QVector<int16_t>& ASamples, int ARate, int AFrom, int ATo,
                 double AFrequency) {
    ATo = std::min<int>(ATo, int(ASamples.size()));
    // Goertzel over 10 ms pieces: the power of one DFT bin against the energy. Short pieces keep
    // a jump in the tone's phase (samples dropped or inserted) from cancelling the tone out.
    const int piece = std::max(2, ARate / 100);
    const double coeff = 2 * std::cos(2 * std::numbers::pi * AFrequency / ARate);
    double power = 0, energy = 0;
    // A rest shorter than a piece counts in neither sum: at 44100 Hz a piece has 441 samples, so a
    // range of 1000 is judged by its first 882.
    for (int from = AFrom; from + piece <= ATo; from += piece) {
        double s1 = 0, s2 = 0;
        for (int i = from; i < from + piece; ++i) {
            const double s0 = ASamples[i] + coeff * s1 - s2;
            s2 = s1;
            s1 = s0;
            energy += double(ASamples[i]) * ASamples[i];
        }
        // The factor 2 / piece puts the bin's power on the scale of the energy. For amplitude A
        // over N samples, the squared bin is about (A * N / 2)^2, which becomes A^2 * N / 2, the
        // energy of that sine.
        power += 2 * (s1 * s1 + s2 * s2 - coeff * s1 * s2) / piece;
    }
    // Silence, or a range shorter than one piece, gives 0 instead of a division by zero.
    return energy > 0 ? power / energy : 0;
}
// With no child started, or one already reaped, all three calls do nothing.
TChildProcess::~TChildProcess() {
    Signal(SIGCONT);
    Signal(SIGKILL);
    Wait(5000);
}

// True says only that the fork worked; a program that cannot be executed shows up later as exit
// code 127 from Wait. An earlier child must have been waited for, since its pid is overwritten
// here.
bool TChildProcess::Start(const QString& AProgram, const QStringList& AArguments,
                          const QStringList& AEnvironment) {
    std::vector<QByteArray> args{AProgram.toLocal8Bit()};
    for (const QString& a : AArguments)
        args.push_back(a.toLocal8Bit());
    std::vector<QByteArray> env;
    for (char** e = environ; *e; ++e) {
        const QByteArray entry(*e);
        bool replaced = false;
        // The name is compared together with its equals sign, so that HOME=/x replaces HOME but
        // leaves HOMEPAGE alone.
        for (const QString& mine : AEnvironment)
            replaced = replaced || entry.startsWith(mine.section('=', 0, 0).toLocal8Bit() + '=');
        if (!replaced)
            env.push_back(entry);
    }
    for (const QString& mine : AEnvironment)
        env.push_back(mine.toLocal8Bit());
    std::vector<char*> argv, envp;
    for (QByteArray& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (QByteArray& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    FPid = ::fork();
    if (FPid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL); // never outlives a test that crashed
        ::dup2(devNull, 0);
        ::dup2(devNull, 1);
        ::execvpe(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(devNull);
    return FPid > 0;
}
// Polls every 10 ms, as waitpid has no timeout of its own. Without a child it returns true at once
// and leaves *ACode untouched.
bool TChildProcess::Wait(int ATimeoutMs, int* ACode) {
    if (FPid <= 0)
        return true;
    QElapsedTimer timer;
    timer.start();
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(FPid, &status, WNOHANG);
        if (done == FPid || (done < 0 && errno != EINTR))
            break;
        if (timer.elapsed() > ATimeoutMs)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Once reaped, the pid may be given to another process, so it is forgotten before a later
    // Signal could hit that one.
    FPid = -1;
    if (ACode)
        *ACode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return true;
}

void TChildProcess::Signal(int ASignal) {
    // Without this test a pid of -1 would make kill signal every process that the user may signal.
    if (FPid > 0)
        ::kill(FPid, ASignal);
}

QStringList TopLevelBoxes(const QString& AFileName) {
    QFile f(AFileName);
    QStringList boxes;
    if (!f.open(QIODevice::ReadOnly))
        return boxes;
    qint64 at = 0;
    const qint64 size = f.size();
    // A box starts with a 4-byte big-endian length, which includes the header, and a 4-byte type.
    // The bytes 00 00 00 20 mean 32, so the next box begins 32 bytes further on.
    while (at + 8 <= size && f.seek(at)) {
        // 16 bytes take in the long form of the length as well; a small last box may yield fewer,
        // and 8 are enough for the short form.
        const QByteArray head = f.read(16);
        if (head.size() < 8)
            break;
        auto be = [&](int from, int bytes) {
            quint64 v = 0;
            for (int i = 0; i < bytes; ++i)
                v = (v << 8) | quint8(head[from + i]);
            return v;
        };
        quint64 length = be(0, 4);
        boxes << QString::fromLatin1(head.mid(4, 4));
        // A length of 1 means that the real one follows the type in 8 bytes; 0 means that the box
        // reaches to the end of the file.
        if (length == 1 && head.size() == 16)
            length = be(8, 8);
        else if (length == 0)
            length = quint64(size - at);
        // A box cannot be shorter than its header; stopping here also keeps the loop from standing
        // still.
        if (length < 8)
            break;
        at += qint64(length);
    }
    return boxes;
}

bool IsStandardMp4(const QStringList& ABoxes) {
    // The index is -1 for a missing box. Without mdat the comparison below fails, since moov,
    // found once, is at 0 or later.
    const qsizetype moov = ABoxes.indexOf(QStringLiteral("moov"));
    return !ABoxes.isEmpty() && ABoxes.first() == QStringLiteral("ftyp") &&
           ABoxes.count(QStringLiteral("moov")) == 1 &&
           moov < ABoxes.indexOf(QStringLiteral("mdat")) &&
           !ABoxes.contains(QStringLiteral("moof")) && !ABoxes.contains(QStringLiteral("mfra"));
}

QString StartXServer(QProcess& AServer, const QString& AScreen) {
    // -displayfd: the number goes to the standard output once the server listens.
    AServer.start(QStringLiteral("Xvfb"),
                  {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                   QStringLiteral("0"), AScreen, QStringLiteral("-noreset"),
                   QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!AServer.waitForStarted(10000))
        return {};
    QByteArray out;
    QElapsedTimer timer;
    timer.start();
    // The newline shows that the number is complete: a lone 9 could be the first half of 99. A
    // server that exits early ends the wait before the ten seconds are over.
    while (!out.contains('\n') && AServer.state() == QProcess::Running && timer.elapsed() < 10000) {
        AServer.waitForReadyRead(100);
        out += AServer.readAllStandardOutput();
    }
    return out.contains('\n') ? QStringLiteral(":") + QString::fromLatin1(out.trimmed())
                              : QString();
}

TSinkKeeper::TSinkKeeper(const QString& ASink, bool AWaitForSmallBlocks) {
    EXPECT_TRUE(FProcess.Start(
        "pacat", {"--playback", "--latency-msec=20", "--device=" + ASink, "/dev/zero"}));
    // The longer wait outlasts the two seconds within which the sink wakes up and takes on the
    // short latency.
    std::this_thread::sleep_for(std::chrono::milliseconds(AWaitForSmallBlocks ? 2100 : 100));
}

TPrivateSoundServer::TPrivateSoundServer(const QString& ADir) {
    FOldServer = qgetenv("PULSE_SERVER");
    const QString runtime = ADir + "/run";
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString socket = runtime + "/native";
    FServer = "unix:" + socket;
    if (!FProcess.Start("pulseaudio",
                        {"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "-L",
                         QStringLiteral("module-null-sink sink_name=second "
                                        "sink_properties=device.description=%1")
                             .arg(Description),
                         "-L", "module-native-protocol-unix socket=" + socket},
                        {"XDG_RUNTIME_DIR=" + runtime, "HOME=" + ADir, "PULSE_SERVER=" + FServer,
                         "DBUS_SESSION_BUS_ADDRESS=unix:path=" + ADir + "/no-bus"}))
        return;
    // Ready gets its answer through pactl, so this waits for a server that responds and not just
    // for its socket.
    for (int i = 0; i < 100 && !Ready(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Set before the keeper starts, because pacat inherits the variable and must find the sink on
    // this server.
    qputenv("PULSE_SERVER", FServer.toUtf8());
    FKeeper = std::make_unique<TSinkKeeper>(QStringLiteral("second"), false);
}

TPrivateSoundServer::~TPrivateSoundServer() {
    // The keeper stops while its server still runs; the server itself is killed after this body,
    // when FProcess goes.
    FKeeper.reset();
    // Null stands for a variable that was not set before, which is removed again instead of being
    // left empty.
    if (FOldServer.isNull())
        qunsetenv("PULSE_SERVER");
    else
        qputenv("PULSE_SERVER", FOldServer);
}

// Names the server explicitly, so it works before PULSE_SERVER is changed. The limit of five
// seconds makes a frozen server count as not ready.
bool TPrivateSoundServer::Ready() const {
    return RunTool("pactl", {"-s", FServer, "info"}, nullptr, 5000);
}

void TPrivateSoundServer::Kill() {
    FProcess.Signal(SIGKILL);
    // Waits for the end, so that callers normally find the server gone on return.
    FProcess.Wait(5000);
}

// The stopped server keeps its connections open but no longer answers. Kill and the destructor
// still work on it, since SIGKILL ends stopped processes too.
void TPrivateSoundServer::Freeze() {
    FProcess.Signal(SIGSTOP);
}
