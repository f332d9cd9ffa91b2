// The analysis of the A/V bench: finds in a recorded file the white flashes and the 1 kHz beep
// onsets that av_reference made at the same instants, one every PERIOD milliseconds, and
// prints how far the sound sits from the pictures.
// Usage: av_offsets FILE PERIOD_MS [BEEP_HZ]
//   BEEP_HZ: only beeps of about that pitch count (a recording of two sound inputs whose
//   beeps take turns, one pitch each, measures each input on its own)
// Output (one line, on standard output):
//   pairs N offset_ms O first_shift_ms F drift_ms D interval_ms T first_beep_s B
//   first_picture_s S first_flash_s L
// O: sound minus picture, positive when the sound is late. A picture shows a flash from the
//   first frame grabbed after it, 0 to one frame interval later, so the mean of beep minus
//   flash over flashes spread evenly over the interval reads half an interval too early: O is
//   that mean plus T / 2.
// F: the first beep's offset minus the mean of the later ones; D: the change of the offset
//   from the first beep to the last by a straight line through them. For both, each beep is
//   measured against its flash's instant on a line through all the flashes (they are exactly
//   PERIOD apart, and the line's place is the mean flash time minus T / 2), so they do not
//   carry a frame interval's rounding each.
// B: where the first paired beep is in the file, in seconds. S: the first picture's time and
// L: the first flash's instant, both on the file's clock, in seconds.
// The pairs, one a line, go to standard error. Exit status 1 when the file cannot be read or
// holds fewer than 3 pairs.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// A frame counts as white when its mean brightness is above this (0..255).
constexpr double WhiteLevel = 128;
// A beep starts where the sound first reaches half its level after this much quiet.
constexpr double QuietSeconds = 0.05;
// A beep pairs with a flash no further away than this.
constexpr double PairWindowSeconds = 0.4;

[[noreturn]] void Fail(const char* AWhat) {
    std::fprintf(stderr, "av_offsets: %s\n", AWhat);
    std::exit(1);
}

struct TDecoded {
    std::vector<double> FlashSeconds; // times of the first white frame of each flash
    double FrameInterval = 0;
    double FirstPicture = -1;
    std::vector<float> Sound; // mono
    double SoundStart = 0;    // time of Sound[0]
    int Rate = 0;
};

struct TStreamDecoder {
    AVCodecContext* Codec = nullptr;
    ~TStreamDecoder() { avcodec_free_context(&Codec); }
    void Open(AVStream* AStream) {
        const AVCodec* codec = avcodec_find_decoder(AStream->codecpar->codec_id);
        if (!codec || !(Codec = avcodec_alloc_context3(codec)) ||
            avcodec_parameters_to_context(Codec, AStream->codecpar) < 0)
            Fail("no decoder for a stream");
        Codec->pkt_timebase = AStream->time_base;
        if (avcodec_open2(Codec, codec, nullptr) < 0)
            Fail("cannot open a decoder");
    }
};

class TReader {
public:
    explicit TReader(const char* APath) {
        if (avformat_open_input(&FFormat, APath, nullptr, nullptr) < 0 ||
            avformat_find_stream_info(FFormat, nullptr) < 0)
            Fail("cannot read the file");
        FVideo = av_find_best_stream(FFormat, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        FAudio = av_find_best_stream(FFormat, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        if (FVideo < 0 || FAudio < 0)
            Fail("the file needs a video and an audio stream");
        FVideoDecoder.Open(FFormat->streams[FVideo]);
        FAudioDecoder.Open(FFormat->streams[FAudio]);
        const AVRational rate = av_guess_frame_rate(FFormat, FFormat->streams[FVideo], nullptr);
        if (rate.num <= 0 || rate.den <= 0)
            Fail("the video stream has no frame rate");
        FOut.FrameInterval = av_q2d(av_inv_q(rate));
    }
    ~TReader() {
        sws_freeContext(FScale);
        swr_free(&FResample);
        avformat_close_input(&FFormat);
    }

    TDecoded Read() {
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        while (av_read_frame(FFormat, packet) >= 0) {
            if (packet->stream_index == FVideo)
                Feed(FVideoDecoder.Codec, packet, frame, true);
            else if (packet->stream_index == FAudio)
                Feed(FAudioDecoder.Codec, packet, frame, false);
            av_packet_unref(packet);
        }
        Feed(FVideoDecoder.Codec, nullptr, frame, true);
        Feed(FAudioDecoder.Codec, nullptr, frame, false);
        av_frame_free(&frame);
        av_packet_free(&packet);
        return std::move(FOut);
    }

private:
    void Feed(AVCodecContext* ACodec, const AVPacket* APacket, AVFrame* AFrame, bool AVideo) {
        if (avcodec_send_packet(ACodec, APacket) < 0)
            return; // a damaged packet: the rest still counts
        while (avcodec_receive_frame(ACodec, AFrame) >= 0) {
            const int stream = AVideo ? FVideo : FAudio;
            const int64_t pts = AFrame->best_effort_timestamp;
            if (pts != AV_NOPTS_VALUE) {
                const double seconds = double(pts) * av_q2d(FFormat->streams[stream]->time_base);
                if (AVideo)
                    Picture(AFrame, seconds);
                else
                    Sound(AFrame, seconds);
            }
            av_frame_unref(AFrame);
        }
    }

    void Picture(const AVFrame* AFrame, double ASeconds) {
        if (FOut.FirstPicture < 0)
            FOut.FirstPicture = ASeconds;
        // The mean brightness of a small grey copy.
        constexpr int Side = 32;
        FScale = sws_getCachedContext(FScale, AFrame->width, AFrame->height,
                                      AVPixelFormat(AFrame->format), Side, Side, AV_PIX_FMT_GRAY8,
                                      SWS_AREA, nullptr, nullptr, nullptr);
        if (!FScale)
            Fail("cannot scale a picture");
        uint8_t grey[Side * Side];
        uint8_t* planes[1] = {grey};
        const int lines[1] = {Side};
        sws_scale(FScale, AFrame->data, AFrame->linesize, 0, AFrame->height, planes, lines);
        double sum = 0;
        for (uint8_t v : grey)
            sum += v;
        const bool white = sum / (Side * Side) > WhiteLevel;
        if (white && !FWasWhite)
            FOut.FlashSeconds.push_back(ASeconds);
        FWasWhite = white;
    }

    void Sound(const AVFrame* AFrame, double ASeconds) {
        if (!FResample) {
            AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
            AVChannelLayout in{};
            if (av_channel_layout_copy(&in, &AFrame->ch_layout) < 0 ||
                swr_alloc_set_opts2(&FResample, &mono, AV_SAMPLE_FMT_FLT, AFrame->sample_rate, &in,
                                    AVSampleFormat(AFrame->format), AFrame->sample_rate, 0,
                                    nullptr) < 0 ||
                swr_init(FResample) < 0)
                Fail("cannot convert the sound");
            av_channel_layout_uninit(&in);
            FOut.Rate = AFrame->sample_rate;
            FOut.SoundStart = ASeconds;
        }
        // Sound is kept where its time stamps put it: a gap is silence, an overlap overwrites.
        const int64_t at = std::llround((ASeconds - FOut.SoundStart) * FOut.Rate);
        if (at < 0)
            return;
        std::vector<float> samples(size_t(AFrame->nb_samples));
        uint8_t* out[1] = {reinterpret_cast<uint8_t*>(samples.data())};
        const int done =
            swr_convert(FResample, out, AFrame->nb_samples,
                        const_cast<const uint8_t**>(AFrame->extended_data), AFrame->nb_samples);
        if (done <= 0)
            return;
        if (FOut.Sound.size() < size_t(at) + size_t(done))
            FOut.Sound.resize(size_t(at) + size_t(done), 0.0f);
        std::copy_n(samples.begin(), done, FOut.Sound.begin() + at);
    }

    AVFormatContext* FFormat = nullptr;
    int FVideo = -1, FAudio = -1;
    TStreamDecoder FVideoDecoder, FAudioDecoder;
    SwsContext* FScale = nullptr;
    SwrContext* FResample = nullptr;
    bool FWasWhite = true; // a flash already on in the first picture has no onset there
    TDecoded FOut;
};

// The pitch of the sound from sample AFrom on for ASeconds, by its zero crossings.
double Pitch(const std::vector<float>& ASound, size_t AFrom, double ASeconds, int ARate) {
    const size_t to = std::min(ASound.size(), AFrom + size_t(ASeconds * ARate));
    int crossings = 0;
    for (size_t i = AFrom + 1; i < to; ++i)
        crossings += (ASound[i - 1] < 0) != (ASound[i] < 0);
    return to > AFrom ? crossings / 2.0 / (double(to - AFrom) / ARate) : 0;
}

// Beep onsets in seconds: where the sound first reaches half the beep's level after quiet;
// with AHz > 0 only those of about that pitch.
std::vector<double> BeepOnsets(const TDecoded& ADecoded, double AHz) {
    const std::vector<float>& s = ADecoded.Sound;
    if (s.empty() || ADecoded.Rate <= 0)
        return {};
    // The beep's level: a high percentile of the 1 ms peaks (beeps take a tenth of the time).
    const size_t block = size_t(ADecoded.Rate / 1000);
    std::vector<float> peaks;
    for (size_t i = 0; i + block <= s.size(); i += block) {
        float m = 0;
        for (size_t k = i; k < i + block; ++k)
            m = std::max(m, std::fabs(s[k]));
        peaks.push_back(m);
    }
    if (peaks.empty())
        return {};
    std::vector<float> sorted = peaks;
    const size_t at = sorted.size() * 97 / 100;
    std::nth_element(sorted.begin(), sorted.begin() + long(at), sorted.end());
    const float level = sorted[at];
    if (level < 0.01f)
        return {};
    const size_t quiet = size_t(QuietSeconds * ADecoded.Rate);
    std::vector<double> onsets;
    size_t lastLoud = 0;
    bool any = false;
    for (size_t i = 0; i < s.size(); ++i) {
        if (std::fabs(s[i]) < level / 2)
            continue;
        if ((!any || i - lastLoud > quiet) &&
            (AHz <= 0 || std::fabs(Pitch(s, i, 0.08, ADecoded.Rate) - AHz) < AHz / 4))
            onsets.push_back(ADecoded.SoundStart + double(i) / ADecoded.Rate);
        any = true;
        lastLoud = i;
    }
    // A beep cut by the file's start has no onset of its own.
    if (!onsets.empty() && onsets.front() - ADecoded.SoundStart < 0.001)
        onsets.erase(onsets.begin());
    return onsets;
}

struct TPair {
    long Index; // the flash's number, counted in periods from the first one found
    double Flash, Beep;
};

double Mean(const std::vector<double>& AValues) {
    double sum = 0;
    for (double v : AValues)
        sum += v;
    return AValues.empty() ? 0 : sum / double(AValues.size());
}

} // namespace

int main(int argc, char** argv) {
    if ((argc != 3 && argc != 4) || std::atof(argv[2]) <= 0) {
        std::fprintf(stderr, "usage: %s FILE PERIOD_MS [BEEP_HZ]\n", argv[0]);
        return 1;
    }
    const double period = std::atof(argv[2]) / 1000;
    TReader reader(argv[1]);
    const TDecoded decoded = reader.Read();
    const std::vector<double> beeps = BeepOnsets(decoded, argc == 4 ? std::atof(argv[3]) : 0);
    if (decoded.FlashSeconds.empty())
        Fail("no flash in the pictures");
    std::vector<TPair> pairs;
    for (double flash : decoded.FlashSeconds) {
        auto nearest = std::min_element(beeps.begin(), beeps.end(), [flash](double a, double b) {
            return std::fabs(a - flash) < std::fabs(b - flash);
        });
        if (nearest == beeps.end() || std::fabs(*nearest - flash) > PairWindowSeconds)
            continue;
        const long index = std::lround((flash - decoded.FlashSeconds.front()) / period);
        pairs.push_back({index, flash, *nearest});
    }
    if (pairs.size() < 3)
        Fail("fewer than 3 flashes with a beep");
    const double interval = decoded.FrameInterval;
    // The instants of the flashes on the file's clock: PERIOD apart, placed by their mean.
    std::vector<double> flashLessPeriods, offsets;
    for (const TPair& p : pairs)
        flashLessPeriods.push_back(p.Flash - double(p.Index) * period);
    const double origin = Mean(flashLessPeriods) - interval / 2;
    for (const TPair& p : pairs) {
        offsets.push_back(p.Beep - (origin + double(p.Index) * period));
        std::fprintf(stderr,
                     "flash %8.3f s  beep %8.3f s  beep - flash %+7.1f ms  beep - "
                     "flash instant %+7.1f ms\n",
                     p.Flash, p.Beep, (p.Beep - p.Flash) * 1000, offsets.back() * 1000);
    }
    const double offset = Mean(offsets);
    const double firstShift =
        offsets.front() - Mean(std::vector<double>(offsets.begin() + 1, offsets.end()));
    // Least squares line of offset against time.
    std::vector<double> times;
    for (const TPair& p : pairs)
        times.push_back(p.Beep);
    const double meanTime = Mean(times);
    double covariance = 0, variance = 0;
    for (size_t i = 0; i < pairs.size(); ++i) {
        covariance += (times[i] - meanTime) * (offsets[i] - offset);
        variance += (times[i] - meanTime) * (times[i] - meanTime);
    }
    const double drift = variance > 0 ? covariance / variance * (times.back() - times.front()) : 0;
    std::printf("pairs %zu offset_ms %.1f first_shift_ms %.1f drift_ms %.1f interval_ms %.1f "
                "first_beep_s %.3f first_picture_s %.4f first_flash_s %.4f\n",
                pairs.size(), offset * 1000, firstShift * 1000, drift * 1000, interval * 1000,
                pairs.front().Beep, decoded.FirstPicture,
                origin + double(pairs.front().Index) * period);
    return 0;
}
