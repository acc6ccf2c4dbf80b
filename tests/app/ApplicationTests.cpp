// Black-box tests: the built executable, started as a user starts it, in a
// sandbox home folder, seen only through the X display.
#include "support/MessageLoop.h"
#include "support/Sandbox.h"
#include "support/X11Windows.h"

#include <gtest/gtest.h>

namespace
{
using testing_support::SettledWindowTracker;

const juce::String title ("Kivrel Host Favorites Thumbnail Generator");

class RunningApplication : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (x11.isConnected()) << "no X display";
        ASSERT_TRUE (testing_support::pumpUntil ([this] { return x11.findWindowsByTitle (title).empty(); }))
            << "a window of an earlier run is still on the display";
        ASSERT_TRUE (app.start (THUMBGEN_APP_PATH, 0));

        SettledWindowTracker tracker (x11, title, 1100, 600);
        ASSERT_TRUE (testing_support::pumpUntil ([&] { return tracker.isSettled(); }, 20000))
            << "no lasting window titled '" << title << "' with a client area of 1100 by 600 appeared";
        window = tracker.getWindow();
    }

    void TearDown() override
    {
        if (app.isRunning())
        {
            app.kill();
            testing_support::pumpUntil ([this] { return x11.findWindowsByTitle (title).empty(); });
        }
    }

    testing_support::Sandbox sandbox;
    testing_support::X11Windows x11;
    juce::ChildProcess app;
    unsigned long window = 0;
};
} // namespace

TEST_F (RunningApplication, ShowsItsWindowCentredOnTheScreen)
{
    const auto bounds = x11.getScreenBounds (window);
    const auto screen = x11.getScreenSize();
    EXPECT_NEAR (bounds.getCentreX(), screen.getCentreX(), 1);
    EXPECT_NEAR (bounds.getCentreY(), screen.getCentreY(), 1);
}

TEST_F (RunningApplication, ASecondStartEndsAtOnceAndLeavesOneWindow)
{
    juce::ChildProcess second;
    ASSERT_TRUE (second.start (THUMBGEN_APP_PATH, 0));
    ASSERT_TRUE (second.waitForProcessToFinish (10000)) << "the second copy kept running";
    EXPECT_EQ (second.getExitCode(), 0u);

    EXPECT_TRUE (app.isRunning());
    // The window can be briefly unlisted while the first copy settles; what
    // counts is that the first copy's window is the only one.
    EXPECT_TRUE (testing_support::pumpUntil ([this] { return x11.findWindowsByTitle (title).size() == 1; }));
    EXPECT_EQ (x11.findWindowsByTitle (title), std::vector<unsigned long>{ window });
}

TEST_F (RunningApplication, ClosingTheWindowFromTheWindowManagerQuitsWithExitCodeZero)
{
    x11.requestClose (window);

    ASSERT_TRUE (app.waitForProcessToFinish (15000)) << "the application did not quit";
    EXPECT_EQ (app.getExitCode(), 0u);
    EXPECT_TRUE (testing_support::pumpUntil ([this] { return x11.findWindowsByTitle (title).empty(); }));
}
