#pragma once

#include "media/av_support.h"

#include <QString>
#include <vector>

// Mixes the sound of several inputs of one recording into one stream. Each input hands blocks
// stamped on the recording clock (already kept on it by its own TAudioClockAligner); the mixer
// converts them to float at the output's rate and channels, lays them on one timeline from
// clock time 0 and hands on the sum for the span that every open input has reached. The sum
// keeps the inputs' levels (no fixed attenuation): it is formed in float, where it may pass
// full scale, and a limiter brings peaks back under full scale, so the encoder's conversion
// never clips, let alone wraps around. An input that ends (or fails) no longer holds up the
// rest. Used by one thread (the task's worker).
class TSoundMixer {
public:
    struct TBlock {
        TAvFramePtr Frame; // packed float, the output's rate and channels
        int64_t TimeUs = 0;
        int64_t DurationUs = 0;
    };

    // Peaks of the sum are held at or under this level.
    static constexpr float LimitLevel = 0.97f;

    TSoundMixer(int ARate, int AChannels, int AInputs);
    ~TSoundMixer();
    TSoundMixer(const TSoundMixer&) = delete;
    TSoundMixer& operator=(const TSoundMixer&) = delete;

    int Rate() const { return FRate; }
    int Channels() const { return FChannels; }

    // A block of input AInput whose first sample was captured at clock time ATimeUs. Sound for
    // a span already handed on is dropped, a gap is kept as silence.
    void Add(int AInput, const AVFrame& AFrame, int64_t ATimeUs);
    // Input AInput hands nothing more.
    void EndInput(int AInput);
    bool Ended(int AInput) const { return FInputs[size_t(AInput)].Ended; }
    // The mixed sound that is ready, oldest first: up to where every open input has got
    // (AAll: up to where any input has got, the others silent there). Appended to AOut.
    void Take(std::vector<TBlock>& AOut, bool AAll = false);

private:
    struct TInput {
        TSwrPtr Swr;
        int InFormat = -1;
        int InRate = 0;
        int InChannels = 0;
        std::vector<float> Samples; // interleaved, from StartSample on
        int64_t StartSample = 0;    // output-rate sample index of Samples[0]
        int Channels = 0;
        bool Ended = false;
        int64_t EndSample() const;
    };

    void Configure(TInput& AInput, const AVFrame& AFrame);
    void Mix(int64_t AUntil, std::vector<TBlock>& AOut);

    int FRate;
    int FChannels;
    AVChannelLayout FLayout{};
    std::vector<TInput> FInputs;
    int64_t FMixedUntil = 0; // output-rate sample index handed on up to
    float FGain = 1.0f;      // the limiter's gain
    float FRelease;          // per sample, toward 1
    std::vector<float> FConverted;
};
