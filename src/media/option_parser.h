#pragma once

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libavutil/rational.h>
#include <libavutil/samplefmt.h>
}

// Input options the encoder understands; zero / empty / NONE means "not given".
struct TParsedInputOptions {
    QString Format;                              // -f
    bool RealTime = false;                       // -re
    QString InputType;                           // -input_type
    AVPixelFormat PixelFormat = AV_PIX_FMT_NONE; // -pix_fmt
    AVRational FrameRate{0, 0};                  // -r
    int Width = 0;                               // -s
    int Height = 0;
    int64_t FpsProbeSize = -2;                        // -fpsprobesize (-2: not given)
    int64_t ProbeSize = 0;                            // -probesize
    int SampleRate = 0;                               // -ar
    int Channels = 0;                                 // -ac
    AVSampleFormat SampleFormat = AV_SAMPLE_FMT_NONE; // -sample_fmt
    int64_t PausePointer = 0;                         // -pause_pointer: id of a live pause flag
};

// An option that the video encoder takes by its library name ("-preset" is "preset").
struct TCodecOption {
    const char* Option; // as written: "-preset"
    std::string Name;   // the encoder's name for it
    std::string Value;
};

// Output options the encoder understands.
struct TParsedOutputOptions {
    QString Format;           // -f
    QString AudioCodec;       // -c:a
    QString VideoCodec;       // -c:v
    int64_t AudioBitRate = 0; // -b:a, bits per second
    int64_t VideoBitRate = 0; // -b:v
    int Channels = 0;         // -ac
    int SampleRate = 0;       // -ar
    int Width = 0;            // -s
    int Height = 0;
    AVRational FrameRate{0, 0}; // -r
    bool HasStrict = false;     // -strict
    int Strict = 0;             // FF_COMPLIANCE_* value
    int64_t StartUs = 0;        // -ss, microseconds from the decoded stream's start
    int64_t DurationUs = -1;    // -t, -1: to the end
    AVPixelFormat PixelFormat = AV_PIX_FMT_NONE; // -pix_fmt of the video encoder
    // -preset, -tune, -crf, -profile:v, -g, in the order given.
    std::vector<TCodecOption> VideoCodecOptions;
};

// Parses option strings in ffmpeg command-line syntax: pieces separated by blanks, each
// option followed by its value where it takes one. Unknown options, missing values and
// values the libraries cannot parse fail with a message that names the option.
class TOptionParser {
public:
    static bool ParseInput(const QString& AText, TParsedInputOptions& AOptions, QString& AError);
    static bool ParseOutput(const QString& AText, TParsedOutputOptions& AOptions, QString& AError);
};
