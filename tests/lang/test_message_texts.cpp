#include "lang/message_texts.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// What the libraries say, as a window shows it: known messages and reasons in Chinese with
// their file names kept; anything else unchanged.
TEST(InterfaceMessage, KnownMessagesComeOutInChinese) {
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
         u"声音服务已断开 (Connection terminated)"_s},
        {u"Out of memory\nThe screen cannot be read"_s, u"内存不足\n无法读取屏幕"_s},
        {u"Something nobody foresaw"_s, u"Something nobody foresaw"_s},
        {QString(), QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InterfaceMessage(c.English), c.Shown) << c.English.toStdString();
}

} // namespace
