/*
 * Builds two sound inputs out of PulseAudio null sinks and measures how loud a tone is in what was
 * recorded from them. The constructor loads the modules through pactl and keeps their indexes,
 * which the destructor needs to unload them; child processes play silence, and on request a tone,
 * into the sinks. Play and Finish belong together as start and wait. The level functions work on
 * decoded samples alone and need no device.
 */
#include "sound_mix_devices.h"

#include <QFile>
#include <chrono>
#include <cmath>
#include <thread>

namespace {

// pactl prints the index of the new module, which is the handle for unloading it. A failed run or
// output that is no number gives -1.
int LoadModule(const QStringList& AArguments) {
    QByteArray out;
    if (!RunTool("pactl", QStringList{"load-module"} + AArguments, &out, 10000))
        return -1;
    bool ok = false;
    const int index = out.trimmed().toInt(&ok);
    return ok ? index : -1;
}

// Resets the index through the reference, so a second call does nothing. The destructor relies on
// this after RemoveSystem.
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
    // The generator plays into the microphone's sink, so that sink has to be loaded first.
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
    // Gives both sinks time to reach the wake-up from which they deliver small blocks.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
}

TMixDevices::~TMixDevices() {
    // Tears down in reverse: first the processes that play into the sinks, then the generator, and
    // last the sink it feeds.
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
    // Frequency and length are in the name, so a repeated tone reuses its file: 880 Hz for 2
    // seconds is play-880-2.wav.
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
    // Starts as a failure, so an exit code that was never filled in does not pass for success.
    int code = -1;
    EXPECT_TRUE(FPlayer->Wait(15000, &code));
    EXPECT_EQ(code, 0);
    FPlayer.reset();
}

double TMixDevices::MicrophoneReference(const QString& AFolder, double AFrequency) const {
    const QString file = AFolder + "/microphone.wav";
    EXPECT_TRUE(RunFfmpeg({"-f", "pulse", "-i", QStringLiteral("%1.monitor").arg(MicrophoneSink),
                           "-t", "1.5", "-ac", "2", "-ar", "44100", file}));
    // Leaves out the first half second of the recording and measures the full second after it.
    return FileToneLevel(file, AFrequency, 0.5, 1.5);
}

double ToneLevel(const QVector<int16_t>& ASamples, int ARate, double AFrequency, double AFromS,
                 double AToS) {
    // Two band-pass sections (Q 10, 0 dB at the centre): the other tone is 50 dB down, while
    // a tone that the clock alignment stretches by up to 1 % loses under 0.4 dB. The filter
    // runs 50 ms ahead of the span so that it has settled there.
    const double w = 2 * M_PI * AFrequency / ARate;
    const double alpha = std::sin(w) / (2 * 10.0);
    const double a0 = 1 + alpha;
    // The middle input coefficient of this band-pass is zero, so there is no b1. At 440 Hz and
    // 44100 samples a second, alpha is about 0.0031.
    const double b0 = alpha / a0, b2 = -alpha / a0;
    const double a1 = -2 * std::cos(w) / a0, a2 = (1 - alpha) / a0;
    const int from = std::max(0, int(AFromS * ARate));
    const int to = std::min(int(ASamples.size()), int(AToS * ARate));
    // Under 10 ms (441 samples at 44100) there is too little to measure. This also catches an
    // empty or reversed span and keeps the division below from zero.
    if (to - from < ARate / 100)
        return 0;
    double x1[2] = {}, x2[2] = {}, y1[2] = {}, y2[2] = {};
    double energy = 0;
    // The lead-in is ARate / 20 samples, cut short where the span starts nearer to the beginning;
    // its output is filtered but not added to the energy.
    for (int i = std::max(0, from - ARate / 20); i < to; ++i) {
        double v = ASamples[i] / 32768.0;
        for (int k = 0; k < 2; ++k) {
            const double y = b0 * v + b2 * x2[k] - a1 * y1[k] - a2 * y2[k];
            x2[k] = x1[k];
            x1[k] = v;
            y2[k] = y1[k];
            y1[k] = y;
            // The output of the first section is the input of the second.
            v = y;
        }
        if (i >= from)
            energy += v * v;
    }
    // A sine's mean square is half its squared amplitude: amplitude 0.5 gives 0.125, doubled 0.25,
    // and the root is 0.5 again.
    return std::sqrt(2 * energy / (to - from));
}

double FileToneLevel(const QString& AFile, double AFrequency, double AFromS, double AToS) {
    constexpr int rate = 44100;
    return ToneLevel(DecodeMono(AFile, rate), rate, AFrequency, AFromS, AToS);
}

double Decibels(double ARatio) {
    // Half the amplitude is about -6 dB. Zero has no logarithm, so silence gets a finite floor
    // that can still be compared.
    return ARatio > 0 ? 20 * std::log10(ARatio) : -200;
}
