// Black-box tests: the built executable, started as a user starts it, in a
// sandbox home folder, seen only through the X display.
#include "BlackBoxTest.h"

namespace
{
class RunningApplication : public BlackBoxTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE (startApplication());
    }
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
