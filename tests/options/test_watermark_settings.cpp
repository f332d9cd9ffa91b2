#include "options/options.h"
#include "options/runtime_values.h"
#include "options/watermark_settings.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

// The settings dialog may change the watermark while a recording reads it every frame: each
// snapshot must be one whole state, never half of one and half of the other.
TEST(WatermarkSnapshot, NeverMixesTwoStates) {
    TFontRecord fontA, fontB;
    fontA.Name = "Face A";
    fontB.Name = QString::fromUtf8("字体 B, a longer name that needs its own allocation");
    const auto set = [&](bool a) {
        const auto lock = LockWatermarkFields();
        Options().WMark_TextStr = a ? QString("text A") : QString::fromUtf8("文字 B, longer text");
        Options().WMark_TextHorAlign = a ? 0 : 2;
        Options().WMark_ImageVerAlignMargin = a ? 1 : 2;
        Runtime().WatermarkFont = a ? fontA : fontB;
    };
    set(true);
    std::atomic<bool> stop{false};
    std::atomic<int> mixed{0}, seenB{0}, snapshots{0};
    std::thread reader([&] {
        while (!stop) {
            const TWatermarkSettings s = WatermarkSnapshot();
            const bool a = s.TextStr == "text A";
            if ((s.TextHorAlign == 0) != a || (s.ImageVerAlignMargin == 1) != a ||
                (s.Font == fontA) != a || (!a && !(s.Font == fontB)))
                ++mixed;
            if (!a)
                ++seenB;
            ++snapshots;
        }
    });
    // Mostly quick changes; now and then wait for the reader so that it surely meets state B.
    for (int i = 0; i < 20000; ++i) {
        set(i % 2 == 1);
        if (i % 256 == 0) {
            const int before = snapshots;
            while (snapshots < before + 2)
                std::this_thread::yield();
        }
    }
    stop = true;
    reader.join();
    EXPECT_EQ(mixed, 0);
    EXPECT_GT(seenB, 0);

    // Without a watermark font the snapshot carries the menu font.
    {
        const auto lock = LockWatermarkFields();
        Runtime().WatermarkFont.reset();
    }
    EXPECT_EQ(WatermarkSnapshot().Font, TFontRecord::MenuFont());
    Options() = TOptions();
}
