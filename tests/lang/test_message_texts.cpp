/*
 * Feeds English library messages to InterfaceMessage and compares the Chinese that comes back. A
 * known sentence is translated with its names and numbers carried over, and the reason in brackets
 * is translated separately, so an unknown reason stays English inside a Chinese sentence. A text
 * that matches nothing, or is empty, returns as it came.
 */
#include "lang/message_texts.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// What the libraries say, as a window shows it: known messages and reasons in Chinese with
// their file names kept; anything else unchanged.
TEST(InterfaceMessage, KnownMessagesComeOutInChinese) {
    // Rows worth keeping when patterns change: "/m/(1).mp3" has brackets in the name that must not
    // be taken for the reason; the channel count and the rate swap places in Chinese, so values go
    // by position and not by order; a message within a message shrinks to one sentence; and text
    // with a line break is translated line by line.
    const struct {
        QString English;
        QString Shown;
    } cases[] = {
        {uR"re(The disk is full: "/v/a.mp4" was ended and closed)re"_s,
         u"磁盘已满：“/v/a.mp4”已结束并关闭"_s},
        {uR"re(No camera is named "USB Cam")re"_s, u"没有名为“USB Cam”的摄像头"_s},
        {uR"re(Cannot open "/m/x.mp3" (Invalid data found when processing input))re"_s,
         u"无法打开“/m/x.mp3”（不是可以识别的格式）"_s},
        {uR"re(Cannot open "/m/(1).mp3" (Some new reason))re"_s,
         uR"re(无法打开“/m/(1).mp3” (Some new reason))re"_s},
        {uR"re("/m/cover.png" has no sound that can be played)re"_s,
         u"“/m/cover.png”中没有可以播放的声音"_s},
        {u"The sound server has gone away (Connection terminated)"_s,
         u"声音服务已断开（连接已中断）"_s},
        {uR"re(Cannot finish "/v/a.mp4" (dimensions not set); the file as it was recorded is kept and plays)re"_s,
         u"无法完成“/v/a.mp4”（dimensions not set）；录制时的文件已保留"_s},
        {uR"re(Recording from the sound input "Monitor of B" failed (Connection refused))re"_s,
         u"从声音输入“Monitor of B”录音失败（连接被拒绝）"_s},
        {uR"re(The sound input "USB Mic" cannot record 2 channels at 48000 Hz)re"_s,
         u"声音输入“USB Mic”无法以 48000 Hz 录制 2 个声道"_s},
        {uR"re(Cannot write the output "/v/a.mp4": a file of that name appeared and was left as it is)re"_s,
         u"无法写入输出文件“/v/a.mp4”：同名文件刚刚出现，已保持原样"_s},
        {u"No sound can be played: Cannot play sound (Connection refused)"_s,
         u"无法播放声音（连接被拒绝）"_s},
        {u"This desktop shares whole screens only, not single windows: record the full screen "
         u"or an area instead"_s,
         u"此桌面只能共享整个屏幕，不能共享单个窗口：请改为录制全屏或区域"_s},
        {uR"re(This desktop offers no screen-cast portal (org.freedesktop.portal.ScreenCast); install xdg-desktop-portal and the desktop's portal backend)re"_s,
         u"此桌面没有屏幕共享门户（org.freedesktop.portal.ScreenCast）；请安装 xdg-desktop-portal 和该桌面的门户后端"_s},
        {u"Out of memory\nThe screen cannot be read"_s, u"内存不足\n无法读取屏幕"_s},
        {u"Something nobody foresaw"_s, u"Something nobody foresaw"_s},
        {QString(), QString()},
    };
    // The English text is printed on failure, since it alone identifies the row.
    for (const auto& c : cases)
        EXPECT_EQ(InterfaceMessage(c.English), c.Shown) << c.English.toStdString();
}

} // namespace
