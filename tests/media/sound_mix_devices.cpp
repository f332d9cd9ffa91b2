#include "sound_mix_devices.h"

#include <QFile>
#include <chrono>
#include <cmath>
#include <thread>

namespace {

int LoadModule(const QStringList& AArguments) {
    QByteArray out;
    if (!RunTool("pactl", QStringList{"load-module"} + AArguments, &out, 10000))
        return -1;
    bool ok = false;
    const int index = out.trimmed().toInt(&ok);
    return ok ? index : -1;
}

void UnloadModule(int& AIndex) {
    if (AIndex >= 0)
        RunTool("pactl", {"unload-module", QString::number(AIndex)}, nullptr, 10000);
    AIndex = -1;
}

} // namespace

TMixDevices::TMixDevices() {
    FMicrophoneModule =
        LoadModule({"module-null-sink", QStringLiteral("sink_name=%1").arg(MicrophoneSink),
                    QStringLiteral("sink_properties=device.description=%1")
                        .arg(QLatin1String(MicrophoneName))});
    FSineModule =
        LoadModule({"module-sine", QStringLiteral("sink=%1").arg(MicrophoneSink), "frequency=440"});
    FSystemModule = LoadModule(
        {"module-null-sink", QStringLiteral("sink_name=%1").arg(SystemSink),
         QStringLiteral("sink_properties=device.description=%1").arg(QLatin1String(SystemName))});
    // A null sink without a player that asks for a short latency feeds its monitor in blocks
    // of seconds; silence played with a short latency makes it feed small blocks, as a sound
    // card does (from its next wake-up on).
    const auto keep = [](const char* ASink) {
        auto keeper = std::make_unique<TChildProcess>();
        keeper->Start("pacat",
                      {"--playback", "--latency-msec=20",
                       QStringLiteral("--device=%1").arg(QLatin1String(ASink)), "/dev/zero"});
        return keeper;
    };
    FMicrophoneKeeper = keep(MicrophoneSink);
    FKeeper = keep(SystemSink);
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
}

TMixDevices::~TMixDevices() {
    FPlayer.reset();
    FKeeper.reset();
    FMicrophoneKeeper.reset();
    UnloadModule(FSystemModule);
    UnloadModule(FSineModule);
    UnloadModule(FMicrophoneModule);
}

void TMixDevices::RemoveSystem() {
    FPlayer.reset();
    FKeeper.reset();
    UnloadModule(FSystemModule);
}

void TMixDevices::Play(int AFrequency, double ASeconds, const QString& AFolder) {
    const QString file = AFolder + QStringLiteral("/play-%1-%2.wav").arg(AFrequency).arg(ASeconds);
    if (!QFile::exists(file)) {
        EXPECT_TRUE(RunFfmpeg(
            {"-f", "lavfi", "-i",
             QStringLiteral("sine=frequency=%1:duration=%2").arg(AFrequency).arg(ASeconds), "-ac",
             "2", "-ar", "44100", file}));
    }
    FPlayer = std::make_unique<TChildProcess>();
    EXPECT_TRUE(FPlayer->Start("paplay", {QStringLiteral("--device=%1").arg(SystemSink), file}));
}

void TMixDevices::Finish() {
    if (!FPlayer)
        return;
    int code = -1;
    EXPECT_TRUE(FPlayer->Wait(15000, &code));
    EXPECT_EQ(code, 0);
    FPlayer.reset();
}

double TMixDevices::MicrophoneReference(const QString& AFolder, double AFrequency) const {
    const QString file = AFolder + "/microphone.wav";
    EXPECT_TRUE(RunFfmpeg({"-f", "pulse", "-i", QStringLiteral("%1.monitor").arg(MicrophoneSink),
                           "-t", "1.5", "-ac", "2", "-ar", "44100", file}));
    return FileToneLevel(file, AFrequency, 0.5, 1.5);
}

double ToneLevel(const QVector<int16_t>& ASamples, int ARate, double AFrequency, double AFromS,
                 double AToS) {
    const int period = int(std::lround(ARate / AFrequency));
    const int from = std::max(0, int(AFromS * ARate));
    int to = std::min(int(ASamples.size()), int(AToS * ARate));
    if (to - from < period)
        return 0;
    // Whole periods of the tone, as near as samples allow.
    const double periods = std::floor((to - from) * AFrequency / ARate);
    to = from + int(std::lround(periods * ARate / AFrequency));
    const double w = 2 * M_PI * AFrequency / ARate;
    double s1 = 0, s2 = 0;
    for (int i = from; i < to; ++i) {
        const double s = ASamples[i] / 32768.0 + 2 * std::cos(w) * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    const double power = s1 * s1 + s2 * s2 - 2 * std::cos(w) * s1 * s2;
    return 2 * std::sqrt(std::max(power, 0.0)) / (to - from);
}

double FileToneLevel(const QString& AFile, double AFrequency, double AFromS, double AToS) {
    constexpr int rate = 44100;
    return ToneLevel(DecodeMono(AFile, rate), rate, AFrequency, AFromS, AToS);
}

double Decibels(double ARatio) {
    return ARatio > 0 ? 20 * std::log10(ARatio) : -200;
}
