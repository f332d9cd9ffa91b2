/*
 * Turns the command line into a checked TRecordArguments, or into one line saying why it was
 * refused. Small parsers for whole numbers, rectangles, window ids and frame sizes check single
 * values; ParseRecordArguments() runs them option by option, then tests the options against each
 * other. Reading stops at the first error, and an option that was not given leaves its optional
 * field unset. The usage text and the error texts repeat the accepted ranges by hand, so a changed
 * limit has to be changed in them too.
 */
#include "cli/record_arguments.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QRegularExpression>
#include <cmath>

namespace {

// Upper case, because the parser raises both the --format value and the file extension to upper
// case before it looks them up here.
const QStringList VideoTypes = {"WMV", "MP4", "MOV", "FLV"};
// The longest side --size accepts; --area allows four times as much, 32768.
constexpr int MaxFrameSide = 8192;

// Blanks around the number are allowed, so "10, 20, 300, 200" works as an area. Empty text,
// trailing characters and values outside int fail.
bool ParseInt(const QString& text, int& value) {
    bool ok = false;
    value = text.trimmed().toInt(&ok);
    return ok;
}

// "10,20,300,200" becomes left 10, top 20, width 300, height 200. Left and top may be negative;
// only width and height are bounded, to 1 through 32768. `area` is written only on success.
bool ParseArea(const QString& text, TScreenRect& area) {
    // Empty parts are kept, so "1,,300,200" still counts four and then fails in ParseInt().
    const QStringList parts = text.split(',');
    if (parts.size() != 4)
        return false;
    int v[4];
    for (int i = 0; i < 4; ++i)
        if (!ParseInt(parts[i], v[i]))
            return false;
    if (v[2] <= 0 || v[3] <= 0 || v[2] > MaxFrameSide * 4 || v[3] > MaxFrameSide * 4)
        return false;
    area = {v[0], v[1], v[2], v[3]};
    return true;
}

// Decimal or 0x-prefixed hexadecimal, as xwininfo and xdotool print window ids.
bool ParseWindowId(const QString& text, TWindowHandle& window) {
    bool ok = false;
    const QString t = text.trimmed();
    // The prefix is cut off before the digits are read in base 16: "0x3a00007" and "60817415" name
    // the same window.
    const qulonglong id = t.startsWith("0x", Qt::CaseInsensitive) ? t.mid(2).toULongLong(&ok, 16)
                                                                  : t.toULongLong(&ok, 10);
    // Zero is refused along with text that is no number. The upper bound is the largest signed
    // 32-bit value.
    if (!ok || id == 0 || id > 0x7FFFFFFFull) // the settings keep window ids in 32 bits
        return false;
    window = TWindowHandle(id);
    return true;
}

// "Auto", "1280*720", "1280x720" or a listed text such as "1280*720 (720P)".
bool ParseSize(const QString& text, QString& size) {
    // Any letter case is accepted, but the result always has this one spelling.
    if (text.compare("Auto", Qt::CaseInsensitive) == 0) {
        size = QStringLiteral("Auto");
        return true;
    }
    // Five digits at most keep toInt() below from overflowing. Text after the height must be set
    // off by a blank: "1280x720 (720P)" matches, "1280x720p" does not.
    static const QRegularExpression pattern(R"(^\s*(\d{1,5})\s*[*xX]\s*(\d{1,5})(\s.*)?$)");
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return false;
    const int width = m.captured(1).toInt(), height = m.captured(2).toInt();
    if (width < 16 || height < 16 || width > MaxFrameSide || height > MaxFrameSide)
        return false;
    // Rebuilt from the numbers, so "1280 X 0720" and "1280x720 (720P)" both give "1280*720".
    size = QStringLiteral("%1*%2").arg(width).arg(height);
    return true;
}

} // namespace

QString VideoTypeExtension(const QString& videoType) {
    return u'.' + videoType.toLower();
}

// Order matters: syntax and repeats first, then help and the device list, then the target, the
// single options, and last the checks that need several options. On false `r` may be partly filled
// and must not be used.
bool ParseRecordArguments(const QStringList& arguments, TRecordArguments& r, QString& error) {
    QCommandLineParser parser;
    // Makes "-area" mean "--area" instead of a cluster of one-letter options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // A value name as third argument is what makes an option take a value; those without one are
    // plain switches. The descriptions stay empty because the help comes from RecordUsageText(),
    // not from the parser.
    const QCommandLineOption area("area", "", "X,Y,W,H");
    const QCommandLineOption window("window", "", "ID");
    const QCommandLineOption fullScreen("full-screen");
    const QCommandLineOption camera("camera", "", "NAME");
    const QCommandLineOption audio("audio", "", "VALUE");
    const QCommandLineOption format("format", "", "TYPE");
    const QCommandLineOption codec("codec", "", "CODEC");
    const QCommandLineOption rate("rate", "", "FPS");
    const QCommandLineOption size("size", "", "SIZE");
    const QCommandLineOption limitTime("limit-time", "", "MINUTES");
    const QCommandLineOption limitSize("limit-size", "", "MB");
    const QCommandLineOption cursor("cursor");
    const QCommandLineOption duration("duration", "", "SECONDS");
    const QCommandLineOption output("output", "", "FILE");
    const QCommandLineOption listDevices("list-devices");
    const QCommandLineOption help(QStringList{"help", "h"});
    parser.addOptions({area, window, fullScreen, camera, audio, format, codec, rate, size,
                       limitTime, limitSize, cursor, duration, output, listDevices, help});
    // Clears whatever the caller's object held, so that unset fields really mean "not given".
    r = TRecordArguments();
    // parse() skips the first entry as the program name, which `arguments` does not contain.
    // Unlike process() it reports an error instead of ending the program.
    if (!parser.parse(QStringList{"marowen-record"} + arguments)) {
        error = parser.errorText();
        return false;
    }
    if (!parser.positionalArguments().isEmpty()) {
        error = QStringLiteral("Unexpected argument: %1").arg(parser.positionalArguments()[0]);
        return false;
    }
    // value() returns the last of several values, so a repeated option would silently override the
    // earlier one. Repeated switches change nothing and are let through.
    for (const QCommandLineOption* o : {&area, &window, &camera, &format, &codec, &rate, &size,
                                        &limitTime, &limitSize, &duration, &output})
        if (parser.values(*o).size() > 1) {
            error = QStringLiteral("--%1 is given more than once").arg(o->names()[0]);
            return false;
        }
    if (parser.values(audio).size() > 2) {
        error = QStringLiteral("--audio is given more than twice");
        return false;
    }
    // Handled before the target check, so --help and --list-devices work without a target. Help
    // wins when both are given.
    if (parser.isSet(help)) {
        r.Action = TRecordAction::Help;
        return true;
    }
    if (parser.isSet(listDevices)) {
        r.Action = TRecordAction::ListDevices;
        return true;
    }

    // Each target option raises the count and sets the mode. With two of them the later block
    // overwrites RecordMode, but the count of 2 then refuses the whole command line.
    int targets = 0;
    if (parser.isSet(area)) {
        ++targets;
        r.RecordMode = TRecordMode::Area;
        if (!ParseArea(parser.value(area), r.Area)) {
            error = QStringLiteral("--area needs X,Y,W,H with a positive width and height");
            return false;
        }
    }
    if (parser.isSet(window)) {
        ++targets;
        r.RecordMode = TRecordMode::Window;
        if (!ParseWindowId(parser.value(window), r.Window)) {
            error = QStringLiteral("--window needs a window id (decimal or 0x hexadecimal)");
            return false;
        }
    }
    if (parser.isSet(fullScreen)) {
        ++targets;
        r.RecordMode = TRecordMode::FullScreen;
    }
    if (parser.isSet(camera)) {
        ++targets;
        r.RecordMode = TRecordMode::Camera;
        r.Camera = parser.value(camera);
        // Only an empty name is refused here; whether such a camera exists is not checked.
        if (r.Camera.isEmpty()) {
            error = QStringLiteral("--camera needs the camera's name (see --list-devices)");
            return false;
        }
    }
    if (targets != 1) {
        error = QStringLiteral("Choose one of --area, --window, --full-screen and --camera");
        return false;
    }

    if (parser.isSet(audio)) {
        const QStringList values = parser.values(audio);
        for (const QString& value : values)
            if (value.isEmpty()) {
                error = QStringLiteral("--audio needs a device name or WindowsDefaultDevices, "
                                       "Disble or None");
                return false;
            }
        r.Audio = values[0];
        // SecondAudio is set even for a single --audio, since an unset field would mean that the
        // settings decide. The values keep their order on the command line.
        r.SecondAudio = values.size() > 1 ? values[1] : QStringLiteral("None");
    }
    if (parser.isSet(format)) {
        const QString type = parser.value(format).toUpper();
        if (!VideoTypes.contains(type)) {
            error = QStringLiteral("--format is one of WMV, MP4, MOV and FLV");
            return false;
        }
        r.VideoType = type;
    }
    if (parser.isSet(codec)) {
        const QString name = parser.value(codec).toLower();
        if (name != QLatin1String("classic") && name != QLatin1String("h264")) {
            error = QStringLiteral("--codec is classic or h264");
            return false;
        }
        r.VideoCodec = name == QLatin1String("h264") ? TVideoCodec::H264 : TVideoCodec::Classic;
    }
    if (parser.isSet(rate)) {
        int v = 0;
        // Fractions such as 12.5 fail in ParseInt() rather than being rounded.
        if (!ParseInt(parser.value(rate), v) || v < 3 || v > 25) {
            error = QStringLiteral("--rate is a whole number of frames per second from 3 to 25");
            return false;
        }
        r.VideoRate = v;
    }
    if (parser.isSet(size)) {
        QString v;
        if (!ParseSize(parser.value(size), v)) {
            error = QStringLiteral("--size is Auto or WIDTHxHEIGHT (16 to 8192 each)");
            return false;
        }
        r.VideoSize = v;
    }
    // Both limits share one check: each entry pairs an option with the field it fills and the unit
    // named in the error.
    for (const auto& [option, target, what] :
         {std::tuple{&limitTime, &r.LimitVideoTime, "minutes"},
          std::tuple{&limitSize, &r.LimitVideoSize, "megabytes"}}) {
        if (!parser.isSet(*option))
            continue;
        int v = 0;
        // No range check: negative numbers pass and mean no limit, as 0 does.
        if (!ParseInt(parser.value(*option), v)) {
            error = QStringLiteral("--%1 needs a whole number of %2 (0: no limit)")
                        .arg(option->names()[0], QLatin1String(what));
            return false;
        }
        *target = v;
    }
    // A plain bool, so "not given" and "off" look the same, unlike the optional fields.
    r.CursorCapture = parser.isSet(cursor);
    if (parser.isSet(duration)) {
        bool ok = false;
        r.DurationSeconds = parser.value(duration).toDouble(&ok);
        // The stop timer counts in int milliseconds.
        if (!ok || !std::isfinite(r.DurationSeconds) || r.DurationSeconds <= 0 ||
            r.DurationSeconds > MaxDurationSeconds) {
            error = QStringLiteral("--duration needs a positive number of seconds, at most %1")
                        .arg(MaxDurationSeconds);
            return false;
        }
    }
    if (parser.isSet(output)) {
        r.Output = parser.value(output);
        if (r.Output.isEmpty() || r.Output.endsWith('/')) {
            error = QStringLiteral("--output needs a file name");
            return false;
        }
        // The container follows the extension; it and --format must agree.
        const QString extension = QFileInfo(r.Output).suffix().toUpper();
        // suffix() is the part after the last dot: "a.b.mp4" gives MP4. A name without a dot gives
        // an empty suffix and is refused here.
        if (!VideoTypes.contains(extension)) {
            error = QStringLiteral("--output must end in .wmv, .mp4, .mov or .flv");
            return false;
        }
        if (r.VideoType && *r.VideoType != extension) {
            error = QStringLiteral("--output ends in .%1 but --format is %2")
                        .arg(extension.toLower(), *r.VideoType);
            return false;
        }
        // Without --format the extension decides, so the settings' format cannot contradict the
        // file name.
        r.VideoType = extension;
    }
    // Comes last because the type may stem from --format or from --output. When neither is given
    // VideoType is unset and the check passes; the settings' format is not known here.
    if (r.VideoCodec == TVideoCodec::H264 && r.VideoType && !FormatTakesH264(*r.VideoType)) {
        error = H264FormatError(*r.VideoType);
        return false;
    }
    return true;
}

QString H264FormatError(const QString& videoType) {
    return QStringLiteral("--codec h264 needs the format MP4, MOV or FLV, not %1").arg(videoType);
}

// Written by hand, apart from the option list in ParseRecordArguments(): a new or changed option
// needs an entry in both.
QString RecordUsageText() {
    return QStringLiteral(
        "Usage: marowen-record TARGET [OPTIONS]\n"
        "Records the screen, a window or a camera into a video file, with the settings of\n"
        "Marowen (store folder, format, watermarks, ...) unless an option says otherwise.\n"
        "The settings file is only read. Ctrl+C stops the recording and finishes the file.\n"
        "\n"
        "Targets (one):\n"
        "  --area X,Y,W,H      a rectangle of the screen\n"
        "  --window ID         a window (decimal or 0x hexadecimal id); the recording follows it\n"
        "  --full-screen       the whole screen\n"
        "  --camera NAME       a camera by its name (see --list-devices)\n"
        "\n"
        "Options:\n"
        "  --audio VALUE       a sound input by its name, or WindowsDefaultDevices (the\n"
        "                      default input), Disble or None (no sound); default: the\n"
        "                      settings' choice, None when it is empty\n"
        "                      A second --audio records another input together with the\n"
        "                      first, mixed into the one sound track, e.g. a microphone\n"
        "                      and \"Monitor of ...\" (what the computer plays)\n"
        "  --format TYPE       WMV, MP4, MOV or FLV\n"
        "  --codec CODEC       the video codec of MP4, MOV and FLV files; default: the\n"
        "                      settings' choice, classic when they hold none:\n"
        "                        classic  the format's own codec as ever (MPEG-4 Part 2 in\n"
        "                                 MP4 and MOV at 10 Mbit/s, Sorenson H.263 in FLV)\n"
        "                        h264     H.264 at constant quality (libx264): files several\n"
        "                                 times smaller that web browsers and phones play\n"
        "                      WMV is always classic.\n"
        "  --rate FPS          frames per second, 3 to 25\n"
        "  --size SIZE         Auto, or WIDTHxHEIGHT of the frames\n"
        "  --limit-time MIN    stop after this many minutes (0: no limit)\n"
        "  --limit-size MB     stop once the file reaches this many megabytes (0: no limit)\n"
        "  --cursor            draw the mouse cursor\n"
        "  --duration SECONDS  stop after this many seconds\n"
        "  --output FILE       the video file (.wmv, .mp4, .mov or .flv); default: a new name\n"
        "                      from the date and time in the store folder\n"
        "  --list-devices      list the sound inputs and cameras, then exit\n"
        "  --help              show this text\n"
        "\n"
        "While recording, the elapsed time and file size are shown on standard error. On\n"
        "success the file's name is printed on standard output and the exit status is 0;\n"
        "a failed recording exits with 1, wrong arguments with 2.\n");
}
