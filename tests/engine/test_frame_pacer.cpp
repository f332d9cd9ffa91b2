#include "engine/frame_pacer.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

namespace {
// Milliseconds of a monotonic clock, set by the test, under a recording clock.
struct TFakeClock {
    int64_t Now = 1000;
    std::shared_ptr<TRecordingClock> Recording = Make();
    std::shared_ptr<TRecordingClock> Make() {
        return std::make_shared<TRecordingClock>([this] { return Now * 1000; });
    }
};

// The frame input: frame n is requested once recording time has reached (n - 1) intervals and
// the previous frame has returned; grabbing costs `grabCost` ms, skipping nothing.
struct TFrameSource {
    TFakeClock& Clock;
    TFramePacer& Pacer;
    double Interval;
    int64_t RecordingStart;
    int64_t PausedTotal = 0;
    int Grabs = 0;

    void Request(int64_t n, int64_t grabCost) {
        const int64_t due = RecordingStart + PausedTotal + int64_t((n - 1) * Interval);
        Clock.Now = std::max(Clock.Now, due);
        if (Pacer.FrameIsDue(n)) {
            ++Grabs;
            Clock.Now += grabCost;
        }
    }
};
} // namespace

TEST(FramePacer, FirstFrameIsNeverSkippedNorLogged) {
    TFakeClock clock;
    TFramePacer pacer(25, true, clock.Recording);
    clock.Now += 100000; // whatever came before does not matter
    EXPECT_TRUE(pacer.FrameIsDue(1));
    ASSERT_EQ(pacer.FrameLog().size(), TFramePacer::FrameLogSize);
    EXPECT_EQ(pacer.FrameLog()[1], char(TFramePacer::NoMark));
    EXPECT_DOUBLE_EQ(pacer.FrameIntervalMs(), 40.0);
}

// Frames the input passed over, their time gone by, are logged as skipped.
TEST(FramePacer, FramesPassedOverAreLoggedAsSkipped) {
    TFakeClock clock;
    TFramePacer pacer(25, true, clock.Recording);
    ASSERT_TRUE(pacer.FrameIsDue(1));
    clock.Now += 130;
    EXPECT_TRUE(pacer.FrameIsDue(4));
    const auto& log = pacer.FrameLog();
    EXPECT_EQ(log[2], char(TFramePacer::Skipped));
    EXPECT_EQ(log[3], char(TFramePacer::Skipped));
    EXPECT_EQ(log[4], char(TFramePacer::Grabbed));
    EXPECT_EQ(log[5], char(TFramePacer::NoMark));
}

TEST(FramePacer, SlowHandlerSkipsFramesAndMarksThem) {
    TFakeClock clock;
    TFramePacer pacer(25, true, clock.Recording);
    TFrameSource source{clock, pacer, 40.0, clock.Now};
    const int frames = 100;
    for (int n = 1; n <= frames; ++n)
        source.Request(n, 100); // each grab takes two and a half frame intervals

    const auto& log = pacer.FrameLog();
    const auto skipped =
        std::count(log.begin() + 2, log.begin() + frames + 1, char(TFramePacer::Skipped));
    const auto grabbed =
        std::count(log.begin() + 2, log.begin() + frames + 1, char(TFramePacer::Grabbed));
    EXPECT_EQ(skipped + grabbed, frames - 1); // every frame after the first is marked
    EXPECT_EQ(log[frames + 1], char(TFramePacer::NoMark));
    // 4 s of recording at 100 ms a grab leaves room for about 40 grabs, no more.
    EXPECT_GE(source.Grabs, 35);
    EXPECT_LE(source.Grabs, 41);
    // Skipping keeps the recording in step: the last frame is requested close to its time.
    EXPECT_LE(clock.Now - source.RecordingStart, int64_t(frames * 40 + 100));
}

TEST(FramePacer, FramesALittleLateAreGrabbed) {
    TFakeClock clock;
    TFramePacer pacer(15, true, clock.Recording);
    const int64_t start = clock.Now;
    for (int n = 1; n <= 200; ++n) {
        // Each request comes up to two thirds of an interval after its time.
        clock.Now = start + int64_t((n - 1) * 1000.0 / 15) + (n * 7) % 44;
        EXPECT_TRUE(pacer.FrameIsDue(n)) << n;
    }
}

TEST(FramePacer, PausedTimeDoesNotCountAsBehind) {
    TFakeClock clock;
    TFramePacer pacer(25, true, clock.Recording);
    TFramePacer unaware(25, false, clock.Make()); // on a clock that is never paused
    TFrameSource source{clock, pacer, 40.0, clock.Now};
    for (int n = 1; n <= 25; ++n) {
        source.Request(n, 5);
        unaware.FrameIsDue(n);
    }
    clock.Recording->SetPaused(true);
    clock.Now += 2000;
    source.PausedTotal += 2000;
    clock.Recording->SetPaused(true); // repeated: no effect
    clock.Recording->SetPaused(false);
    clock.Recording->SetPaused(false);
    int unawareSkips = 0;
    for (int n = 26; n <= 100; ++n) {
        source.Request(n, 5);
        unawareSkips += unaware.FrameIsDue(n) ? 0 : 1;
    }
    const auto& log = pacer.FrameLog();
    EXPECT_EQ(std::count(log.begin() + 2, log.begin() + 101, char(TFramePacer::Grabbed)), 99);
    EXPECT_EQ(source.Grabs, 100);
    // Counting the pause as recording time would have skipped every frame after it.
    EXPECT_EQ(unawareSkips, 75);
}

TEST(FramePacer, PauseInProgressIsExcluded) {
    TFakeClock clock;
    TFramePacer pacer(10, false, clock.Recording);
    EXPECT_TRUE(pacer.FrameIsDue(1));
    clock.Now += 100;
    clock.Recording->SetPaused(true);
    clock.Now += 5000;
    // A frame handled while the pause is still being reported is not behind.
    EXPECT_TRUE(pacer.FrameIsDue(2));
    EXPECT_TRUE(pacer.FrameLog().isEmpty());
}

TEST(FramePacer, LogStopsBeforeItsEnd) {
    TFakeClock clock;
    TFramePacer pacer(25, true, clock.Recording);
    pacer.FrameIsDue(1);
    const int64_t last = TFramePacer::FirstUnloggedFrame - 1;
    clock.Now += int64_t(last * 40); // on time for the frames below
    pacer.FrameIsDue(last);
    pacer.FrameIsDue(TFramePacer::FirstUnloggedFrame);
    pacer.FrameIsDue(TFramePacer::FrameLogSize);
    pacer.FrameIsDue(TFramePacer::FrameLogSize + 10);
    const auto& log = pacer.FrameLog();
    EXPECT_EQ(log[qsizetype(last)], char(TFramePacer::Grabbed));
    EXPECT_EQ(log[qsizetype(TFramePacer::FirstUnloggedFrame)], char(TFramePacer::NoMark));
}

// The encoder's task control and the pacer read one clock: pausing the encoder holds the
// pacing too, and a control made under an offer takes the offered clock.
TEST(FramePacer, SharesTheEncodersPauseAwareClock) {
    TFakeClock clock;
    std::unique_ptr<TTaskControl> control;
    {
        TTaskControl::TClockOffer offer(clock.Recording);
        control = std::make_unique<TTaskControl>();
    }
    ASSERT_EQ(control->Clock(), clock.Recording);
    EXPECT_NE(TTaskControl().Clock(), clock.Recording) << "the offer has ended";
    TFramePacer pacer(10, true, clock.Recording);
    ASSERT_TRUE(pacer.FrameIsDue(1));
    clock.Now += 150;
    EXPECT_TRUE(pacer.FrameIsDue(2));
    EXPECT_EQ(control->RecordingTimeUs(), 150000);
    control->SetPaused(true);
    EXPECT_TRUE(clock.Recording->Paused());
    clock.Now += 60000; // a minute paused
    EXPECT_EQ(control->RecordingTimeUs(), 150000);
    control->SetPaused(false);
    clock.Now += 100;
    EXPECT_EQ(control->RecordingTimeUs(), 250000);
    EXPECT_TRUE(pacer.FrameIsDue(3)) << "the paused minute is not behind";
    clock.Now += 250;
    EXPECT_FALSE(pacer.FrameIsDue(4)) << "500 ms after frame 1 frame 4 is behind";
}
