#pragma once

#include "media/av_support.h"

#include <QString>
#include <vector>

// Keeps captured sound on the recording clock. A sound device runs on its own crystal, a
// little fast or slow against the clock that the pictures follow, and over a long recording
// the difference would grow without bound. Every block of captured samples comes with the
// clock time at which its last sample was captured; the aligner stretches or squeezes the
// sound very slightly (libswresample's compensation, at most MaxStretch) so that what it hands
// on keeps pace with the clock, fills real gaps with silence and drops sound that would
// overlap what was already handed on. Sound captured before the start (clock time 0) or
// before a SkipBefore time is dropped.
// Format, rate and channel count are the same in and out. Used by one thread at a time.
class TAudioClockAligner {
public:
    struct TBlock {
        TAvFramePtr Frame;
        int64_t TimeUs = 0; // clock time of the first sample
    };

    // Differences beyond this are mended at once: silence fills a gap, overlap is dropped.
    static constexpr int64_t HardLimitUs = 100000;
    // The most the sound is stretched or squeezed to follow the clock.
    static constexpr double MaxStretch = 0.01;

    TAudioClockAligner(AVSampleFormat AFormat, int ARate, int AChannels);
    ~TAudioClockAligner();
    TAudioClockAligner(const TAudioClockAligner&) = delete;
    TAudioClockAligner& operator=(const TAudioClockAligner&) = delete;

    // False with AError when libswresample refuses the format.
    bool Init(QString& AError);

    // ACount samples (one pointer per plane); AEndUs is the clock time at which the last of
    // them was captured. The sound to hand on is appended to AOut.
    void Push(const uint8_t* const* AData, int ACount, int64_t AEndUs, std::vector<TBlock>& AOut);
    // Silence of ACount samples, ending at clock time AEndUs, standing in for sound that is
    // late. Sound for that time that comes after all has what overlaps it dropped at once: it
    // is not squeezed in slowly, which would leave it late for seconds.
    void PushStandIn(int ACount, int64_t AEndUs, std::vector<TBlock>& AOut);
    // Samples captured before this clock time are not handed on (the sound of a pause).
    void SkipBefore(int64_t AClockUs);

    // The clock time up to which sound has been handed on (or is held in the resampler).
    int64_t TimelineEndUs() const;
    // The smoothed difference between the sound handed on and the clock; positive: ahead.
    int64_t OffsetUs() const { return int64_t(FOffsetUs); }
    bool Started() const { return FStarted; }

private:
    int64_t SamplesToUs(int64_t ACount) const;
    void SetCompensation();
    void Convert(const uint8_t* const* AData, int ACount, std::vector<TBlock>& AOut);
    void ConvertSilence(int64_t ACount, std::vector<TBlock>& AOut);

    AVSampleFormat FFormat;
    int FRate;
    int FChannels;
    AVChannelLayout FLayout{};
    TSwrPtr FSwr;
    bool FStarted = false;
    int64_t FOriginUs = 0;   // clock time of the first sample handed on
    int64_t FOutSamples = 0; // samples handed on so far
    int64_t FSkipBeforeUs = 0;
    int64_t FStandInUntilUs = 0; // the end of the last stand-in silence
    double FOffsetUs = 0;
};
