#pragma once

#include "support/test_tools.h"

#include <QString>
#include <QVector>
#include <memory>

// Two sound inputs on the sound server of scripts/test for the tests of recordings that mix
// them, each the monitor of a null sink of its own: a "microphone" whose sink PulseAudio's
// sine generator (module-sine) plays a 440 Hz sine into, at half full scale, and the "system
// sound", whose sink plays what Play gives it. (module-sine-source is no microphone: it has a
// fixed latency of two seconds and hands its sine over in blocks that long, so a recorder
// that keeps up with the pictures replaces most of it by silence.) Loaded for the object's
// life.
class TMixDevices {
public:
    static constexpr const char* MicrophoneName = "MarowenMixMicrophone";
    static constexpr const char* MicrophoneSink = "marowen_mix_microphone";
    static constexpr const char* SystemName = "MarowenMixSystem";
    static constexpr const char* SystemSink = "marowen_mix_system";

    TMixDevices();
    ~TMixDevices();
    bool Loaded() const { return FMicrophoneModule >= 0 && FSineModule >= 0 && FSystemModule >= 0; }
    // What the sound lists offer.
    static QString Microphone() { return QStringLiteral("Monitor of ") + MicrophoneName; }
    static QString System() { return QStringLiteral("Monitor of ") + SystemName; }
    // The system sound's sink goes away, as a device that is unplugged.
    void RemoveSystem();
    // Plays a tone into the system sound's sink in the background (a WAV of ffmpeg's sine:
    // one eighth of full scale) until Finish; the file is made in AFolder.
    void Play(int AFrequency, double ASeconds, const QString& AFolder);
    void Finish();
    // The microphone's level, as ffmpeg's own pulse input records it for a second.
    double MicrophoneReference(const QString& AFolder, double AFrequency) const;

private:
    int FMicrophoneModule = -1;
    int FSineModule = -1;
    int FSystemModule = -1;
    std::unique_ptr<TChildProcess> FMicrophoneKeeper;
    std::unique_ptr<TChildProcess> FKeeper;
    std::unique_ptr<TChildProcess> FPlayer;
};

// The amplitude (share of full scale) of a tone of about AFrequency in the samples from AFromS
// to AToS: band-passed, then measured by its power.
double ToneLevel(const QVector<int16_t>& ASamples, int ARate, double AFrequency, double AFromS,
                 double AToS);
// The level of the tone in a WAV file, decoded as the recordings are.
double FileToneLevel(const QString& AFile, double AFrequency, double AFromS, double AToS);
double Decibels(double ARatio);
