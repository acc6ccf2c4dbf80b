// The watchdog ends the process, so each case runs in a process of its own (a
// death test): one whose step is still armed after the limit ends with the
// line naming the plugin; one whose step returned in time lives on.
#include "processing/PluginWatchdog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace
{
constexpr std::chrono::seconds limit (1);

class PluginWatchdogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The test process has threads of its own (JUCE's, the watchdog's).
        GTEST_FLAG_SET (death_test_style, "threadsafe");
    }
};
} // namespace

TEST_F (PluginWatchdogTest, AStepStillArmedAfterTheLimitEndsTheProcessNamingThePluginItsFileAndTheStep)
{
    EXPECT_EXIT (
        {
            PluginWatchdog watchdog (limit);
            watchdog.arm ("Kivrel Test Hang", "/plugins/Hang.so", "loading");
            watchdog.disarm();

            // The step armed last is the one named.
            watchdog.arm ("Kivrel Test Hang", "/plugins/Hang.so", "opening its editor");

            for (;;)
                std::this_thread::sleep_for (std::chrono::seconds (1));
        },
        ::testing::ExitedWithCode (EXIT_FAILURE),
        "ERROR: Kivrel Test Hang \\(/plugins/Hang\\.so\\) did not respond for 1 seconds while opening its editor; "
        "ending so that the next start excludes it\n");
}

TEST_F (PluginWatchdogTest, AStepDisarmedInTimeNeverEndsTheProcessAndTheWatchdogEndsWithItsOwner)
{
    // Past the limit of each armed step, idle and once disarmed: the process
    // lives on until it ends itself, and the watchdog says nothing.
    EXPECT_EXIT (
        {
            {
                PluginWatchdog watchdog (limit);
                std::this_thread::sleep_for (limit * 2);

                for (const auto* step : { "loading", "restoring its state" })
                {
                    watchdog.arm ("Kivrel Test VST2", "/plugins/Vst2.so", step);
                    watchdog.disarm();
                }

                std::this_thread::sleep_for (limit * 2);
                watchdog.arm ("Kivrel Test VST2", "/plugins/Vst2.so", "being released");
            } // gone while armed: it fires no more

            std::this_thread::sleep_for (limit * 2);
            std::_Exit (0);
        },
        ::testing::ExitedWithCode (0), ::testing::Not (::testing::HasSubstr ("did not respond")));
}
