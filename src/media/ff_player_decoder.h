#pragma once

#include "media/av_support.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

// The sound of a file, decoded and converted to packed signed 16-bit samples at the file's
// own rate (one or two channels), in order, with each block's time. Open on the owner thread;
// then used by one thread at a time.
class TFFPlayerDecoder {
public:
    // Null with the reason in AError when the file cannot be opened or has no sound.
    static std::unique_ptr<TFFPlayerDecoder> Open(const QString& AFileName, QString& AError);

    int Rate() const { return FRate; }
    int Channels() const { return FChannels; }
    // Microseconds; 0 when the file does not say.
    int64_t Duration() const { return FDuration; }
    int FrameWidth() const { return FFrameWidth; }
    int FrameHeight() const { return FFrameHeight; }
    size_t FrameBytes() const { return size_t(FChannels) * 2; }

    // The next block of samples; false at the end of the file or on a read error. AStartUs is
    // the time of its first sample from the file's start.
    bool Next(std::vector<uint8_t>& ASamples, int64_t& AStartUs);
    // Goes to APositionUs; with AAnyFrame the demuxer may land on any packet. What comes
    // before the position is dropped, so the next block starts there (or at the end).
    bool Seek(int64_t APositionUs, bool AAnyFrame);

private:
    TFFPlayerDecoder() = default;
    bool Decode(); // one more frame into FFrame; false at the end
    bool Convert(std::vector<uint8_t>& ASamples, int64_t& AStartUs);

    TAvInputPtr FInput;
    TAvCodecContextPtr FCodec;
    TSwrPtr FSwr;
    TAvFramePtr FFrame;
    TAvPacketPtr FPacket;
    int FStream = -1;
    int FRate = 0;
    int FChannels = 0;
    int64_t FDuration = 0;
    int64_t FStartTime = 0; // the file's first time, microseconds
    int FFrameWidth = 0;
    int FFrameHeight = 0;
    int64_t FNextUs = -1; // time of the next converted sample; -1 until the first frame
    int64_t FDropUntilUs = -1;
    bool FDraining = false;
    bool FEnded = false;
};
