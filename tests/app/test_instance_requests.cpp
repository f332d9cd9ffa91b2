// The requests a later start of the program sends the running copy (`marowen --toggle-pause`,
// `marowen --stop`, a plain start's activation) and the command line that picks them.
#include "app/program_arguments.h"
#include "app/single_instance.h"
#include "support/test_tools.h"

#include <QLockFile>
#include <QSignalSpy>
#include <QTest>
#include <future>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(ProgramArguments, CommandsAndWhatIsLeftAlone) {
    struct TCase {
        QStringList Arguments;
        std::optional<TInstanceRequest> Command;
        bool Wrong;
    } const cases[] = {
        {{}, std::nullopt, false},
        {{u"--toggle-pause"_s}, TInstanceRequest::TogglePause, false},
        {{u"--stop"_s}, TInstanceRequest::Stop, false},
        {{u"--stop"_s, u"--stop"_s}, TInstanceRequest::Stop, false},
        // Qt's own options and anything else stay as they were: the program starts.
        {{u"-platform"_s, u"offscreen"_s}, std::nullopt, false},
        {{u"--toggle-pause"_s, u"-platform"_s, u"wayland"_s}, TInstanceRequest::TogglePause, false},
        {{u"--toggle-pause"_s, u"--stop"_s}, std::nullopt, true},
        {{u"--Stop"_s}, std::nullopt, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Arguments.join(u' ').toStdString());
        const TProgramArguments parsed = ParseProgramArguments(c.Arguments);
        EXPECT_EQ(parsed.Command, c.Command);
        EXPECT_EQ(!parsed.Error.isEmpty(), c.Wrong);
    }
}

class InstanceRequestTest : public ::testing::Test {
protected:
    // A name of this test's own, so that nothing else running meets it.
    QString Name() const {
        return u"MarowenRequestTest-"_s + QString::number(QCoreApplication::applicationPid());
    }
    // Send from another thread (it blocks) while this one serves the running copy's events.
    TInstanceAnswer SendServed(const TSingleInstance& later, TInstanceRequest request,
                               int timeoutMs) {
        auto answer =
            std::async(std::launch::async, [&] { return later.Send(request, timeoutMs); });
        while (answer.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
            QTest::qWait(10);
        return answer.get();
    }
};

TEST_F(InstanceRequestTest, TheRunningCopyRaisesEachRequestOnce) {
    TSingleInstance running(Name());
    ASSERT_TRUE(running.TryBecomePrimary());
    QSignalSpy activate(&running, &TSingleInstance::ActivateRequested);
    QSignalSpy togglePause(&running, &TSingleInstance::TogglePauseRequested);
    QSignalSpy stop(&running, &TSingleInstance::StopRequested);
    const TSingleInstance later(Name());
    struct TCase {
        TInstanceRequest Request;
        int Activate, TogglePause, Stop; // counts after the request
    } const cases[] = {
        {TInstanceRequest::TogglePause, 0, 1, 0},
        {TInstanceRequest::TogglePause, 0, 2, 0},
        {TInstanceRequest::Stop, 0, 2, 1},
        {TInstanceRequest::Activate, 1, 2, 1},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(SendServed(later, c.Request, 10000), TInstanceAnswer::Done);
        QTest::qWait(50);
        EXPECT_EQ(activate.count(), c.Activate);
        EXPECT_EQ(togglePause.count(), c.TogglePause);
        EXPECT_EQ(stop.count(), c.Stop);
    }
    EXPECT_EQ(InstanceAnswerText(TInstanceAnswer::Done), QString());
}

// Without a running copy a command says so and never becomes one; a copy that holds the lock
// but does not listen leaves it unanswered.
TEST_F(InstanceRequestTest, CommandsWithoutARunningCopy) {
    const TSingleInstance later(Name());
    EXPECT_EQ(later.Send(TInstanceRequest::Stop, 10000), TInstanceAnswer::NoPrimary);
    EXPECT_EQ(InstanceAnswerText(TInstanceAnswer::NoPrimary), u"Marowen is not running"_s);
    // The command left no lock behind: a copy can still start.
    TSingleInstance next(Name());
    EXPECT_TRUE(next.TryBecomePrimary());

    const TSingleInstance other(Name() + u"-deaf"_s);
    QLockFile held(other.LockFileName());
    ASSERT_TRUE(held.tryLock(0));
    EXPECT_EQ(other.Send(TInstanceRequest::TogglePause, 300), TInstanceAnswer::NoAnswer);
    EXPECT_EQ(InstanceAnswerText(TInstanceAnswer::NoAnswer),
              u"The running Marowen did not answer"_s);
}

} // namespace
