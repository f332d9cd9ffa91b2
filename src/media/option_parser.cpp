/*
 * Turns an option string into a struct of typed values by running it against a table of rules.
 * ParseInput and ParseOutput each build their table over a local struct; ParseWith splits the
 * text, finds the rule for each option name and lets its Apply check and store the value. The
 * first refused word ends the parse with a message, and the caller's struct is assigned only after
 * the whole text was accepted. A repeated option replaces its earlier value, except for those
 * collected for the video encoder, which are appended.
 */
#include "media/option_parser.h"

#include "media/live_object_registry.h"

#include <QRegularExpression>
#include <QStringList>
#include <cctype>
#include <charconv>
#include <cmath>
#include <functional>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/eval.h>
#include <libavutil/parseutils.h>
#include <libavutil/pixdesc.h>
}

namespace {

// One option: its name, whether it takes a value, and what to do with the value.
struct TOptionRule {
    const char* Name;
    // When false, Apply gets an empty string and the next word is read as another option.
    bool TakesValue;
    std::function<bool(const std::string& AValue)> Apply; // false: the value is refused
};

// The whole text has to be a decimal number: for "12x" from_chars stops at the x, ptr falls short
// of end and the text is refused. Both bounds are inclusive, and AValue changes only on success.
bool ParseInt(const std::string& AText, int64_t AMin, int64_t AMax, int64_t& AValue) {
    int64_t value = 0;
    const char* end = AText.data() + AText.size();
    auto [ptr, ec] = std::from_chars(AText.data(), end, value);
    if (ec != std::errc() || ptr != end || value < AMin || value > AMax)
        return false;
    AValue = value;
    return true;
}

bool ParseIntField(const std::string& AText, int64_t AMin, int64_t AMax, int& AField) {
    int64_t value = 0;
    if (!ParseInt(AText, AMin, AMax, value))
        return false;
    // The cast loses nothing as long as the caller's bounds fit in an int, as those used here do.
    AField = int(value);
    return true;
}

// "128k", "10000k", "1.5M", "64000".
bool ParseBitRate(const std::string& AText, int64_t& AValue) {
    char* tail = nullptr;
    const double value = av_strtod(AText.c_str(), &tail);
    // av_strtod applies the unit suffix, so "128k" gives 128000 and "1.5M" gives 1500000; a tail
    // left over means the text is not purely a number. NaN would pass both range comparisons,
    // hence the test for a finite value before rounding.
    if (AText.empty() || !tail || *tail != '\0' || !std::isfinite(value) || value < 1 ||
        value > 1e12)
        return false;
    AValue = int64_t(std::llround(value));
    return true;
}

bool ParseRate(const std::string& AText, AVRational& ARate) {
    AVRational rate{0, 0};
    // The library also takes fractions such as "30000/1001" and names such as "ntsc". The result
    // goes to a local first, so ARate keeps its value when the text is refused.
    if (av_parse_video_rate(&rate, AText.c_str()) < 0 || rate.num <= 0 || rate.den <= 0)
        return false;
    ARate = rate;
    return true;
}

bool ParseSize(const std::string& AText, int& AWidth, int& AHeight) {
    int w = 0, h = 0;
    // Takes "1280x720" or a size name such as "hd720"; each side has to be from 1 to 16384.
    if (av_parse_video_size(&w, &h, AText.c_str()) < 0 || w <= 0 || h <= 0 || w > 16384 ||
        h > 16384)
        return false;
    AWidth = w;
    AHeight = h;
    return true;
}

// "65.5", "2400", "00:40:00.000": microseconds in 64 bits.
bool ParseTime(const std::string& AText, int64_t& AUs) {
    int64_t us = 0;
    // The last argument makes the library read a duration and not a date: "65.5" gives 65500000.
    // Negative times are refused.
    if (AText.empty() || av_parse_time(&us, AText.c_str(), 1) < 0 || us < 0)
        return false;
    AUs = us;
    return true;
}

bool ParseStrict(const std::string& AText, int& AValue) {
    static const struct {
        const char* Name;
        int Value;
    } names[] = {{"very", FF_COMPLIANCE_VERY_STRICT},
                 {"strict", FF_COMPLIANCE_STRICT},
                 {"normal", FF_COMPLIANCE_NORMAL},
                 {"unofficial", FF_COMPLIANCE_UNOFFICIAL},
                 {"experimental", FF_COMPLIANCE_EXPERIMENTAL}};
    for (const auto& n : names)
        if (AText == n.Name) {
            AValue = n.Value;
            return true;
        }
    // Not one of the names, so a number from -2 (experimental) to 2 (very) is taken; "1" means the
    // same as "strict".
    return ParseIntField(AText, FF_COMPLIANCE_EXPERIMENTAL, FF_COMPLIANCE_VERY_STRICT, AValue);
}

// A word made of letters, digits and "_-.", as presets, tunings and profiles are.
bool IsWord(const std::string& AText) {
    if (AText.empty())
        return false;
    // The cast is needed because isalnum is undefined for negative char values, which bytes above
    // 127 can be.
    for (const char c : AText)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '.')
            return false;
    return true;
}

bool NonEmpty(const std::string& AText, QString& AField) {
    if (AText.empty())
        return false;
    AField = QString::fromStdString(AText);
    return true;
}

bool ParseWith(const QString& AText, const std::vector<TOptionRule>& ARules, QString& AError) {
    const QStringList pieces =
        AText.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    for (int i = 0; i < pieces.size(); ++i) {
        const QString& name = pieces[i];
        const TOptionRule* rule = nullptr;
        for (const auto& r : ARules)
            if (name == QLatin1String(r.Name))
                rule = &r;
        if (!rule) {
            AError = name.startsWith(QLatin1Char('-'))
                         ? QStringLiteral("Unknown option \"%1\"").arg(name)
                         : QStringLiteral("Unexpected text \"%1\" where an option was expected")
                               .arg(name);
            return false;
        }
        std::string value;
        if (rule->TakesValue) {
            if (i + 1 >= pieces.size()) {
                AError = QStringLiteral("Option %1 needs a value").arg(name);
                return false;
            }
            // The next word is the value whatever it looks like, so "-fpsprobesize -1" works;
            // advancing i keeps it from being read as an option.
            value = pieces[++i].toStdString();
        }
        if (!rule->Apply(value)) {
            AError = QStringLiteral("Invalid value \"%1\" for option %2")
                         .arg(QString::fromStdString(value), name);
            return false;
        }
    }
    return true;
}

} // namespace

bool TOptionParser::ParseInput(const QString& AText, TParsedInputOptions& AOptions,
                               QString& AError) {
    TParsedInputOptions o;
    // The lambdas write into o by reference and return whether the value was accepted; for -re the
    // assignment itself yields that true.
    const std::vector<TOptionRule> rules = {
        {"-f", true, [&](const std::string& v) { return NonEmpty(v, o.Format); }},
        {"-re", false, [&](const std::string&) { return o.RealTime = true; }},
        {"-input_type", true, [&](const std::string& v) { return NonEmpty(v, o.InputType); }},
        {"-pix_fmt", true,
         [&](const std::string& v) {
             o.PixelFormat = av_get_pix_fmt(v.c_str());
             return o.PixelFormat != AV_PIX_FMT_NONE;
         }},
        {"-r", true, [&](const std::string& v) { return ParseRate(v, o.FrameRate); }},
        {"-s", true, [&](const std::string& v) { return ParseSize(v, o.Width, o.Height); }},
        {"-fpsprobesize", true,
         [&](const std::string& v) { return ParseInt(v, -1, INT32_MAX, o.FpsProbeSize); }},
        {"-probesize", true,
         [&](const std::string& v) { return ParseInt(v, 32, INT64_MAX, o.ProbeSize); }},
        {"-ar", true,
         [&](const std::string& v) { return ParseIntField(v, 1, 1000000, o.SampleRate); }},
        {"-ac", true, [&](const std::string& v) { return ParseIntField(v, 1, 64, o.Channels); }},
        {"-sample_fmt", true,
         [&](const std::string& v) {
             o.SampleFormat = av_get_sample_fmt(v.c_str());
             return o.SampleFormat != AV_SAMPLE_FMT_NONE;
         }},
        {"-pause_pointer", true,
         [&](const std::string& v) { return TLiveObjectRegistry::ParseId(v, o.PausePointer); }},
    };
    if (!ParseWith(AText, rules, AError))
        return false;
    AOptions = o;
    return true;
}

bool TOptionParser::ParseOutput(const QString& AText, TParsedOutputOptions& AOptions,
                                QString& AError) {
    TParsedOutputOptions o;
    // Not const, as the encoder options are appended below. For -strict one assignment both
    // records whether the value was valid and reports it.
    std::vector<TOptionRule> rules = {
        {"-f", true, [&](const std::string& v) { return NonEmpty(v, o.Format); }},
        {"-c:a", true, [&](const std::string& v) { return NonEmpty(v, o.AudioCodec); }},
        {"-c:v", true, [&](const std::string& v) { return NonEmpty(v, o.VideoCodec); }},
        {"-b:a", true, [&](const std::string& v) { return ParseBitRate(v, o.AudioBitRate); }},
        {"-b:v", true, [&](const std::string& v) { return ParseBitRate(v, o.VideoBitRate); }},
        {"-ac", true, [&](const std::string& v) { return ParseIntField(v, 1, 64, o.Channels); }},
        {"-ar", true,
         [&](const std::string& v) { return ParseIntField(v, 1, 1000000, o.SampleRate); }},
        {"-s", true, [&](const std::string& v) { return ParseSize(v, o.Width, o.Height); }},
        {"-r", true, [&](const std::string& v) { return ParseRate(v, o.FrameRate); }},
        {"-strict", true,
         [&](const std::string& v) { return o.HasStrict = ParseStrict(v, o.Strict); }},
        {"-ss", true, [&](const std::string& v) { return ParseTime(v, o.StartUs); }},
        {"-t", true, [&](const std::string& v) { return ParseTime(v, o.DurationUs); }},
        {"-pix_fmt", true,
         [&](const std::string& v) {
             o.PixelFormat = av_get_pix_fmt(v.c_str());
             return o.PixelFormat != AV_PIX_FMT_NONE;
         }},
    };
    // Passed to the video encoder by name; the encoder refuses those it does not take.
    const auto codecOption = [&](const char* AOption, const char* AName,
                                 std::function<bool(const std::string&)> ACheck) {
        // The names and the check are captured by value because the rule runs after this call has
        // returned; o lives until the parse is over and is held by reference.
        rules.push_back({AOption, true, [&o, AOption, AName, ACheck](const std::string& v) {
                             if (!ACheck(v))
                                 return false;
                             o.VideoCodecOptions.push_back({AOption, AName, v});
                             return true;
                         }});
    };
    codecOption("-preset", "preset", IsWord);
    codecOption("-tune", "tune", IsWord);
    codecOption("-profile:v", "profile", IsWord);
    codecOption("-crf", "crf", [](const std::string& v) {
        char* tail = nullptr;
        // Fractions such as 23.5 pass, and NaN fails because its comparison with 0 is false.
        const double crf = av_strtod(v.c_str(), &tail);
        return !v.empty() && tail && *tail == '\0' && crf >= 0 && crf <= 63;
    });
    codecOption("-g", "g", [](const std::string& v) {
        int64_t g = 0;
        // The number serves only the range check; what codecOption stores is the text as written.
        return ParseInt(v, 1, 100000, g);
    });
    if (!ParseWith(AText, rules, AError))
        return false;
    AOptions = o;
    return true;
}
