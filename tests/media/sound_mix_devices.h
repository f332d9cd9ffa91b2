#pragma once

#include "media_test_support.h"

#include <QString>
#include <QVector>
#include <memory>

// Two sound inputs on the sound server of scripts/test for the tests of recordings that mix
// them: a "microphone" (module-sine-source, a 440 Hz sine at half full scale) and a null sink
// whose monitor plays the part of the "system sound". Loaded for the object's life.
class TMixDevices {
public:
    static constexpr const char* MicrophoneName = "MarowenMixMicrophone";
    static constexpr const char* SystemName = "MarowenMixSystem";
    static constexpr const char* SystemSink = "marowen_mix_system";

    TMixDevices();
    ~TMixDevices();
    bool Loaded() const { return FMicrophoneModule >= 0 && FSystemModule >= 0; }
    // What the sound lists offer.
    static QString Microphone() { return QString::fromLatin1(MicrophoneName); }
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
    int FSystemModule = -1;
    std::unique_ptr<TChildProcess> FKeeper;
    std::unique_ptr<TChildProcess> FPlayer;
};

// The amplitude (share of full scale) of AFrequency in the samples from AFromS to AToS: a
// narrow band-pass (Goertzel) over whole periods.
double ToneLevel(const QVector<int16_t>& ASamples, int ARate, double AFrequency, double AFromS,
                 double AToS);
// The level of the tone in a WAV file, decoded as the recordings are.
double FileToneLevel(const QString& AFile, double AFrequency, double AFromS, double AToS);
double Decibels(double ARatio);
