// The recording's actions offered to keys the desktop binds (GlobalShortcuts portal): what is
// offered, and which press commands the session how.
#include "app/recording_shortcuts.h"
#include "control/recording_session.h"
#include "platform/platform_services.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Plays the desktop's side: Bind keeps the offered list for the test to read, and
// SetActivatedHandler keeps the callback, so that calling Press with an id acts as a key press.
struct TFakeDesktopShortcuts : IDesktopShortcuts {
    std::vector<TDesktopShortcut> Bound;
    std::function<void(const QString&)> Press;
    void Bind(const std::vector<TDesktopShortcut>& shortcuts) override { Bound = shortcuts; }
    void SetActivatedHandler(std::function<void(const QString& id)> handler) override {
        Press = std::move(handler);
    }
};

class RecordingShortcutsTest : public ::testing::Test {
protected:
    // The installed factory can hold a reference to a test's local variable, so it must not
    // outlive the test.
    void TearDown() override { InstallPlatformFakesForTesting({}); }
    TRecordingSession FSession;
};

TEST_F(RecordingShortcutsTest, PressesPauseResumeAndStopTheSession) {
    // Not owning: the factory sets it and gives the object away, so keys must live as long as fake
    // is used.
    TFakeDesktopShortcuts* fake = nullptr;
    InstallPlatformFakesForTesting({.DesktopShortcuts = [&fake] {
        auto made = std::make_unique<TFakeDesktopShortcuts>();
        fake = made.get();
        return std::unique_ptr<IDesktopShortcuts>(std::move(made));
    }});
    const std::unique_ptr<IDesktopShortcuts> keys = BindRecordingShortcuts(FSession);
    ASSERT_TRUE(keys && fake);
    ASSERT_EQ(fake->Bound.size(), 2u);
    EXPECT_EQ(fake->Bound[0].Id, u"toggle-pause"_s);
    EXPECT_EQ(fake->Bound[1].Id, u"stop"_s);
    for (const TDesktopShortcut& s : fake->Bound)
        EXPECT_TRUE(s.Description.startsWith(u"Marowen"_s)) << s.Id.toStdString();

    // Sets the phase directly instead of through Start, since the first toggle-pause needs a
    // recording to pause.
    FSession.EnterPhaseForTesting(TRecordingPhase::Recording);
    // The steps share one session, so order matters: Recording, Paused, Recording, unchanged by
    // the unknown id, then Stopping.
    struct TStep {
        QString Id;
        TRecordingPhase After;
    } const steps[] = {
        {u"toggle-pause"_s, TRecordingPhase::Paused},
        {u"toggle-pause"_s, TRecordingPhase::Recording},
        {u"unknown"_s, TRecordingPhase::Recording},
        {u"stop"_s, TRecordingPhase::Stopping},
    };
    for (const TStep& step : steps) {
        fake->Press(step.Id);
        EXPECT_EQ(FSession.Phase(), step.After) << step.Id.toStdString();
    }
}

TEST_F(RecordingShortcutsTest, NothingWhereTheDesktopBindsNoKeys) {
    // The factory itself is present but yields null, and the null result must reach the caller.
    InstallPlatformFakesForTesting(
        {.DesktopShortcuts = [] { return std::unique_ptr<IDesktopShortcuts>(); }});
    EXPECT_EQ(BindRecordingShortcuts(FSession), nullptr);
}

} // namespace
