#include "lang/message_texts.h"

#include <QRegularExpression>
#include <QStringList>
#include <array>

namespace {

struct TMessageForm {
    const char* English;     // a whole-line pattern
    const char16_t* Chinese; // \1, \2: the pattern's groups
};

// The failures of a recording's start and end and of opening a sound file.
constexpr std::array MessageForms{
    TMessageForm{R"re(The disk is full: "(.*)" was ended and closed)re",
                 u"磁盘已满：“\\1”已结束并关闭"},
    TMessageForm{R"re(No camera is named "(.*)")re", u"没有名为“\\1”的摄像头"},
    TMessageForm{R"re(Cannot open "(.*)"(.*))re", u"无法打开“\\1”\\2"},
    TMessageForm{R"re(Cannot read "(.*)"(.*))re", u"无法读取“\\1”\\2"},
    TMessageForm{R"re("(.*)" has no sound that can be played)re", u"“\\1”中没有可以播放的声音"},
    TMessageForm{R"re(Cannot decode the sound of "(.*)"(.*))re", u"无法解码“\\1”的声音\\2"},
    TMessageForm{R"re(Cannot convert the sound of "(.*)"(.*))re", u"无法转换“\\1”的声音\\2"},
    TMessageForm{"Out of memory", u"内存不足"},
    TMessageForm{"The recording cannot keep up with its live input", u"录制跟不上实时输入"},
    TMessageForm{"The screen cannot be read", u"无法读取屏幕"},
    TMessageForm{"The sound server has gone away(.*)", u"声音服务已断开\\1"},
    TMessageForm{"Cannot connect to the sound server(.*)", u"无法连接声音服务\\1"},
    TMessageForm{"The FFmpeg libraries lack: (.*)", u"FFmpeg 库缺少：\\1"},
    TMessageForm{"The FFmpeg libraries cannot decode sound", u"FFmpeg 库无法解码声音"},
};

// The libraries' reasons, given in brackets after a message.
constexpr std::array ReasonForms{
    TMessageForm{"Invalid data found when processing input", u"不是可以识别的格式"},
    TMessageForm{"No such file or directory", u"文件或文件夹不存在"},
    TMessageForm{"Permission denied", u"没有权限"},
    TMessageForm{"No space left on device", u"磁盘空间不足"},
    TMessageForm{"Input/output error", u"读写错误"},
};

template <size_t N>
QString Translate(const QString& line, const std::array<TMessageForm, N>& forms) {
    for (const TMessageForm& form : forms) {
        const QRegularExpression pattern(
            QRegularExpression::anchoredPattern(QString::fromUtf8(form.English)));
        const QRegularExpressionMatch match = pattern.match(line);
        if (!match.hasMatch())
            continue;
        QString text = QString::fromUtf16(form.Chinese);
        for (int i = pattern.captureCount(); i >= 1; --i)
            text.replace(QStringLiteral("\\%1").arg(i), match.captured(i));
        return text;
    }
    return line;
}

// " (reason)" at the end of a translated line.
QString TranslateReason(const QString& line) {
    static const QRegularExpression bracket(QStringLiteral(R"re(^(.*) \((.*)\)$)re"));
    const QRegularExpressionMatch match = bracket.match(line);
    if (!match.hasMatch())
        return line;
    const QString reason = match.captured(2);
    const QString chinese = Translate(reason, ReasonForms);
    if (chinese == reason)
        return line;
    return match.captured(1) + QStringLiteral(u"（") + chinese + QStringLiteral(u"）");
}

} // namespace

QString InterfaceMessage(const QString& message) {
    QStringList lines = message.split(u'\n');
    for (QString& line : lines) {
        const QString translated = Translate(line, MessageForms);
        if (translated != line)
            line = TranslateReason(translated);
    }
    return lines.join(u'\n');
}
