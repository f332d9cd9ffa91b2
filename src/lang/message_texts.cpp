/*
 * Turns English failure messages into Chinese by trying each line against tables of whole-line
 * patterns. InterfaceMessage cuts a message into lines and sends each through Translate with
 * MessageForms; a line that changed then goes through TranslateReason, which tries its bracketed
 * end against ReasonForms. A form's Chinese text takes file names, numbers and reasons from the
 * groups of its pattern. Text that fits no form passes through unchanged, so another message needs
 * only another table entry. The tables are constants, and calls share no state that changes.
 */
#include "lang/message_texts.h"

#include <QRegularExpression>
#include <QStringList>
#include <array>

namespace {

// The first form that fits wins, so a narrow pattern must stand before a wider one that also fits
// its lines. The output forms for a folder and for a file that appeared come before the general
// "Cannot write the output" form, whose closing (.*) would take their lines too; "No sound can be
// played: (.*)" likewise follows its two special cases.
struct TMessageForm {
    // Literal brackets and dots are escaped: an unescaped pair of brackets would count as a group
    // and shift the numbers that the Chinese text uses. (.*) is greedy, so a quoted name runs to
    // the last quote mark that still lets the rest fit: in Cannot open "a"b.wav" the name is
    // a"b.wav.
    const char* English;     // a whole-line pattern
    // The groups may stand in another order than in the English, since each is placed by its
    // number. A reason that a form itself puts in full-width brackets does not fit the pattern in
    // TranslateReason and stays as it was captured.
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
    // The output file.
    TMessageForm{R"re(Cannot set up the output "(.*)"(.*))re", u"无法建立输出文件“\\1”\\2"},
    TMessageForm{R"re(Cannot write the output "(.*)" \(it is a folder\))re",
                 u"无法写入输出文件“\\1”（它是一个文件夹）"},
    TMessageForm{
        R"re(Cannot write the output "(.*)": a file of that name appeared and was left as it is)re",
        u"无法写入输出文件“\\1”：同名文件刚刚出现，已保持原样"},
    TMessageForm{R"re(Cannot write the output "(.*)"(.*))re", u"无法写入输出文件“\\1”\\2"},
    TMessageForm{R"re(Cannot write the header of "(.*)"(.*))re", u"无法写入“\\1”的文件头\\2"},
    TMessageForm{R"re(Cannot tell the container of "(.*)" from its extension; name it with -f)re",
                 u"无法从扩展名判断“\\1”的文件格式"},
    TMessageForm{R"re(Encoding "(.*)" failed(.*))re", u"编码“\\1”失败\\2"},
    TMessageForm{
        R"re(Cannot finish "(.*)" \((.*)\); the file as it was recorded is kept and plays)re",
        u"无法完成“\\1”（\\2）；录制时的文件已保留"},
    TMessageForm{R"re(Cannot finish "(.*)" \((.*)\))re", u"无法完成“\\1”（\\2）"},
    TMessageForm{R"re(The inputs have no sound or picture for "(.*)")re",
                 u"“\\1”没有可以录制的声音或画面"},
    TMessageForm{R"re(Cannot create file "(.*)"\. (.*))re", u"无法创建文件“\\1”。\\2"},
    TMessageForm{R"re(Cannot make the folder "(.*)")re", u"无法创建文件夹“\\1”"},
    // Sound inputs.
    TMessageForm{
        R"re(No sound input is named "(.*)" \(the sound server does not run or has no inputs\))re",
        u"没有名为“\\1”的声音输入（声音服务没有运行或没有输入设备）"},
    TMessageForm{R"re(No sound input is named "(.*)")re", u"没有名为“\\1”的声音输入"},
    TMessageForm{R"re(The sound input "(.*)" cannot be recorded \((.*)\))re",
                 u"无法录制声音输入“\\1”（\\2）"},
    TMessageForm{R"re(The sound input "(.*)" cannot record (\d+) channels at (\d+) Hz)re",
                 u"声音输入“\\1”无法以 \\3 Hz 录制 \\2 个声道"},
    TMessageForm{R"re(Cannot record from the sound input "(.*)"(.*))re",
                 u"无法从声音输入“\\1”录音\\2"},
    TMessageForm{R"re(Recording from the sound input "(.*)" failed(.*))re",
                 u"从声音输入“\\1”录音失败\\2"},
    TMessageForm{
        R"re(The connection to the sound server was lost while recording from "(.*)"(.*))re",
        u"从“\\1”录音时与声音服务的连接已断开\\2"},
    TMessageForm{R"re(The sound input "(.*)" has gone away(.*))re", u"声音输入“\\1”已断开\\2"},
    TMessageForm{R"re(The sound input "(.*)" delivered no sound for (\d+) seconds)re",
                 u"声音输入“\\1”已有 \\2 秒没有送来声音"},
    TMessageForm{R"re(Reading the sound input "(.*)" failed(.*))re", u"读取声音输入“\\1”失败\\2"},
    // Cameras.
    TMessageForm{R"re(The camera "(.*)" needs the input (.*), which the FFmpeg libraries lack)re",
                 u"摄像头“\\1”需要 FFmpeg 库缺少的输入 \\2"},
    TMessageForm{R"re(Cannot open the camera "(.*)"(.*))re", u"无法打开摄像头“\\1”\\2"},
    TMessageForm{R"re(The camera "(.*)" delivers no pictures)re", u"摄像头“\\1”没有画面"},
    TMessageForm{R"re(The pictures of the camera "(.*)" cannot be decoded \((.*)\))re",
                 u"无法解码摄像头“\\1”的画面（\\2）"},
    TMessageForm{R"re(Cannot decode the pictures of the camera "(.*)"(.*))re",
                 u"无法解码摄像头“\\1”的画面\\2"},
    TMessageForm{R"re(Recording the camera "(.*)" failed(.*))re", u"录制摄像头“\\1”失败\\2"},
    TMessageForm{R"re(The camera "(.*)" delivered no picture for (\d+) seconds)re",
                 u"摄像头“\\1”已有 \\2 秒没有送来画面"},
    TMessageForm{R"re(The camera "(.*)" stopped delivering pictures)re",
                 u"摄像头“\\1”已停止送来画面"},
    TMessageForm{R"re(Reading the camera "(.*)" failed(.*))re", u"读取摄像头“\\1”失败\\2"},
    TMessageForm{R"re(Out of memory while recording the camera "(.*)")re",
                 u"录制摄像头“\\1”时内存不足"},
    // Playing a sound file.
    TMessageForm{R"re(Cannot read the streams of "(.*)"(.*))re", u"无法读取“\\1”的音视频流\\2"},
    TMessageForm{"No sound can be played: Cannot play sound(.*)", u"无法播放声音\\1"},
    TMessageForm{
        R"re(No sound can be played: The sound output cannot play (\d+) channels at (\d+) Hz)re",
        u"无法播放声音：声音输出无法以 \\2 Hz 播放 \\1 个声道"},
    TMessageForm{"No sound can be played: (.*)", u"无法播放声音：\\1"},
    TMessageForm{R"re(The sound output cannot play (\d+) channels at (\d+) Hz)re",
                 u"声音输出无法以 \\2 Hz 播放 \\1 个声道"},
    TMessageForm{"Cannot play sound(.*)", u"无法播放声音\\1"},
    // The desktop's screen cast (Wayland).
    TMessageForm{"Screen recording was not allowed: the request to share the screen was "
                 "refused or cancelled",
                 u"屏幕录制未获允许：共享屏幕的请求被拒绝或取消"},
    TMessageForm{"The start of the screen recording was cancelled", u"屏幕录制的开始已取消"},
    TMessageForm{"There is no D-Bus session bus, so the desktop's screen-cast portal cannot "
                 "be reached",
                 u"没有 D-Bus 会话总线，无法连接桌面的屏幕共享门户"},
    TMessageForm{
        R"re(This desktop offers no screen-cast portal \(org\.freedesktop\.portal\.ScreenCast\); install xdg-desktop-portal and the desktop's portal backend)re",
        u"此桌面没有屏幕共享门户（org.freedesktop.portal.ScreenCast）；"
        u"请安装 xdg-desktop-portal 和该桌面的门户后端"},
    TMessageForm{"This desktop shares whole screens only, not single windows: record the full "
                 "screen or an area instead",
                 u"此桌面只能共享整个屏幕，不能共享单个窗口：请改为录制全屏或区域"},
    TMessageForm{"This desktop's screen-cast portal offers no screens",
                 u"此桌面的屏幕共享门户没有可共享的屏幕"},
    TMessageForm{R"re(The desktop's screen-cast portal cannot be used \((.*)\): (.*))re",
                 u"无法使用桌面的屏幕共享门户（\\1）：\\2"},
    TMessageForm{R"re(The desktop's screen-cast portal did not answer \((.*)\))re",
                 u"桌面的屏幕共享门户没有回应（\\1）"},
    TMessageForm{
        R"re(The desktop's screen-cast portal could not share the screen \((.*) failed\))re",
        u"桌面的屏幕共享门户无法共享屏幕（\\1 失败）"},
    TMessageForm{"The desktop's screen-cast portal opened no session",
                 u"桌面的屏幕共享门户没有打开会话"},
    TMessageForm{"The desktop's screen-cast portal shared no screen",
                 u"桌面的屏幕共享门户没有共享屏幕"},
    TMessageForm{"The desktop's screen-cast portal gave no PipeWire connection: (.*)",
                 u"桌面的屏幕共享门户没有给出 PipeWire 连接：\\1"},
    TMessageForm{"The screen cast's stream did not start(.*)", u"屏幕共享的画面流没有开始\\1"},
};

// The libraries' reasons, given in brackets after a message.
constexpr std::array ReasonForms{
    TMessageForm{"Invalid data found when processing input", u"不是可以识别的格式"},
    TMessageForm{"No such file or directory", u"文件或文件夹不存在"},
    TMessageForm{"Permission denied", u"没有权限"},
    TMessageForm{"No space left on device", u"磁盘空间不足"},
    TMessageForm{"Input/output error", u"读写错误"},
    TMessageForm{"Read-only file system", u"只读文件系统"},
    TMessageForm{"Is a directory", u"这是一个文件夹"},
    TMessageForm{"Device or resource busy", u"设备正忙"},
    TMessageForm{"Connection refused", u"连接被拒绝"},
    TMessageForm{"Connection terminated", u"连接已中断"},
    TMessageForm{"No such entity", u"没有这个设备"},
    TMessageForm{"Timeout", u"超时"},
    TMessageForm{"Access denied", u"没有权限"},
};

// Tries the forms in table order and fills in the first that fits. A line that fits none comes
// back as it was, and both callers compare the result with what they passed in to learn whether
// anything was translated.
template <size_t N>
QString Translate(const QString& line, const std::array<TMessageForm, N>& forms) {
    for (const TMessageForm& form : forms) {
        // The anchors make a form cover the line from end to end. Without them "Timeout" would
        // also fit inside a longer reason, and the words around it would be lost.
        const QRegularExpression pattern(
            QRegularExpression::anchoredPattern(QString::fromUtf8(form.English)));
        const QRegularExpressionMatch match = pattern.match(line);
        if (!match.hasMatch())
            continue;
        QString text = QString::fromUtf16(form.Chinese);
        // From the highest number down, so that \1 could not take the start of a \10. For The
        // sound input "Mic" cannot record 2 channels at 48000 Hz, \3 becomes 48000, then \2
        // becomes 2, then \1 becomes Mic. An empty group, such as the tail of a bare Cannot open
        // "a.wav", just removes its mark.
        for (int i = pattern.captureCount(); i >= 1; --i)
            text.replace(QStringLiteral("\\%1").arg(i), match.captured(i));
        return text;
    }
    return line;
}

// " (reason)" at the end of a translated line.
QString TranslateReason(const QString& line) {
    // The first group is greedy, so the last " (" of the line is where the reason begins: "x (a)
    // (b)" splits into "x (a)" and "b". The line must end with the closing bracket.
    static const QRegularExpression bracket(QStringLiteral(R"re(^(.*) \((.*)\)$)re"));
    const QRegularExpressionMatch match = bracket.match(line);
    if (!match.hasMatch())
        return line;
    const QString reason = match.captured(2);
    const QString chinese = Translate(reason, ReasonForms);
    // An unknown reason leaves the whole line alone, so its ASCII brackets and the space before
    // them stay with the English words.
    if (chinese == reason)
        return line;
    // The space before the bracket belongs to neither group and is dropped. For Cannot open
    // "a.wav" (No such file or directory), Translate has already given 无法打开“a.wav” (No such file
    // or directory); here it becomes 无法打开“a.wav”（文件或文件夹不存在）.
    return match.captured(1) + QStringLiteral(u"（") + chinese + QStringLiteral(u"）");
}

} // namespace

QString InterfaceMessage(const QString& message) {
    // A dot in the patterns does not match a line break, so each line has to be tried alone. The
    // split keeps empty lines, and the join below therefore restores every break.
    QStringList lines = message.split(u'\n');
    for (QString& line : lines) {
        const QString translated = Translate(line, MessageForms);
        // Reasons are translated only in lines whose message was. An unknown English message keeps
        // its English reason instead of ending in a Chinese one.
        if (translated != line)
            line = TranslateReason(translated);
    }
    return lines.join(u'\n');
}
