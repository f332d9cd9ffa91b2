#include "platform/screen_grabber.h"
#include "platform/window_queries.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

// Runs without the toolkit's X connection (offscreen platform), so no toolkit error handler
// is installed: an X error that escaped the grabber or the window queries would reach Xlib's
// default handler, which ends the process.

TEST(ScreenGrabberErrors, FailedRequestsAreResultsNotExits) {
    ASSERT_EQ(QGuiApplication::platformName(), "offscreen");
    auto grabber = CreateScreenGrabber();
    auto windows = CreateWindowQueries();
    ASSERT_TRUE(grabber && windows);
    // Unused ids in the server's range: each request fails with BadWindow. They lie in the
    // ranges of the last client slots, which no test run reaches: an id of a low slot may be
    // a window of a test running beside this one, which the overlay mark would change.
    const TWindowHandle missing[] = {0x1fff0001, 0x1f600777, 0x1fc00001};
    for (TWindowHandle window : missing) {
        TScreenRect rect;
        EXPECT_FALSE(windows->IsWindow(window)) << window;
        EXPECT_FALSE(windows->WindowRect(window, rect)) << window;
        EXPECT_FALSE(windows->MarkAsOwnOverlay(window)) << window; // a request without a reply
    }
    // The connections go on working.
    TGrabbedImage image;
    EXPECT_TRUE(grabber->Grab({10, 10, 64, 48}, image));
    EXPECT_EQ(image.Width, 64);
    EXPECT_NE(windows->WindowAtPoint(5, 5), NoWindow);
}

TEST(ScreenGrabberErrors, SeveralGrabbersKeepTheirOwnErrors) {
    auto first = CreateWindowQueries();
    auto second = CreateWindowQueries();
    ASSERT_TRUE(first && second);
    TScreenRect rect;
    EXPECT_FALSE(first->WindowRect(0x1fff0002, rect));
    // The other connection's failure is not reported to this one.
    const TWindowHandle root = second->WindowAtPoint(0, 0);
    EXPECT_TRUE(second->WindowRect(root, rect));
    first.reset(); // closing one leaves the other intact
    EXPECT_FALSE(second->IsWindow(0x1fff0003));
    EXPECT_TRUE(second->IsWindow(root));
}
