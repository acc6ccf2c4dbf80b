// Whether a plugin has stopped responding, decided on the monotonic clock from
// the steps its worker reports, with a pause of the whole machine (sleep, a
// frozen computer) telling apart from a plugin that keeps the worker busy.
#include "processing/PluginWatchdog.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
using namespace std::chrono_literals;
using Clock = PluginWatchdog::Clock;

const RunTiming::StepLimits limits{ 120s, 30s };

/** One step's story: the step, then looks at the watchdog at these times
    after it began (each a fraction of a second after the one before, unless
    a pause lies between), and what the last look decides.
*/
struct WatchCase
{
    const char* description;
    const char* step;
    std::vector<std::chrono::milliseconds> looks;
    std::optional<juce::String> verdict;
};

void PrintTo (const WatchCase& c, std::ostream* out)
{
    *out << c.description;
}

std::vector<std::chrono::milliseconds> looksEvery250msUntil (std::chrono::milliseconds end,
                                                              std::chrono::milliseconds from = 0ms)
{
    std::vector<std::chrono::milliseconds> looks;

    for (auto at = from; at <= end; at += 250ms)
        looks.push_back (at);

    return looks;
}

std::vector<std::chrono::milliseconds> joined (std::vector<std::chrono::milliseconds> first,
                                               const std::vector<std::chrono::milliseconds>& second)
{
    first.insert (first.end(), second.begin(), second.end());
    return first;
}

class PluginWatchdogTest : public ::testing::TestWithParam<WatchCase>
{
};
} // namespace

TEST_P (PluginWatchdogTest, DecidesFromTheStepsTimeOnlyWhileThisProcessRan)
{
    const auto& c = GetParam();
    const auto start = Clock::now();
    PluginWatchdog watchdog (limits, start);
    watchdog.stepStarted (c.step, start);

    std::optional<juce::String> verdict;

    for (const auto look : c.looks)
        verdict = watchdog.check (start + look);

    EXPECT_EQ (verdict, c.verdict);
}

// The first look after a pause may be the first look of all: the process was
// last seen running when the step began.
TEST (PluginWatchdog, APauseBeforeTheFirstLookStillStartsTheStepsTimeAgain)
{
    const auto start = Clock::now();
    PluginWatchdog watchdog (limits, start);
    watchdog.stepStarted (WorkerProtocol::Steps::openingEditor, start + 100ms);

    std::optional<juce::String> verdict;

    for (const auto look : looksEvery250msUntil (16s + 29s, 16s))
        ASSERT_EQ (verdict = watchdog.check (start + look), std::nullopt) << look.count() << " ms";

    for (const auto look : looksEvery250msUntil (16s + 31s, 16s + 29250ms))
        verdict = watchdog.check (start + look);

    EXPECT_EQ (verdict, juce::String (WorkerProtocol::Steps::openingEditor));
}

INSTANTIATE_TEST_SUITE_P (
    Steps, PluginWatchdogTest,
    ::testing::Values (
        WatchCase{ "an editor that opens in time", WorkerProtocol::Steps::openingEditor, looksEvery250msUntil (29s),
                   std::nullopt },
        WatchCase{ "an editor that never opens", WorkerProtocol::Steps::openingEditor, looksEvery250msUntil (31s),
                   juce::String (WorkerProtocol::Steps::openingEditor) },
        WatchCase{ "a large instrument that loads for a minute and a half", WorkerProtocol::Steps::loading,
                   looksEvery250msUntil (90s), std::nullopt },
        WatchCase{ "a state that takes over two minutes to restore", WorkerProtocol::Steps::restoringState,
                   looksEvery250msUntil (121s), juce::String (WorkerProtocol::Steps::restoringState) },
        // Every process stood still for 45 s after 10 s of rendering: the step
        // starts again, and 20 s later it is still within its limit.
        WatchCase{ "a render interrupted by a 45-second pause of the machine", WorkerProtocol::Steps::rendering,
                   joined (looksEvery250msUntil (10s), looksEvery250msUntil (75s, 55s)), std::nullopt },
        WatchCase{ "a plugin that stays silent for the limit after a pause", WorkerProtocol::Steps::rendering,
                   joined (looksEvery250msUntil (10s), looksEvery250msUntil (86s, 55s)),
                   juce::String (WorkerProtocol::Steps::rendering) }),
    [] (const ::testing::TestParamInfo<WatchCase>& caseInfo) { return "Case" + std::to_string (caseInfo.index); });

TEST (PluginWatchdog, AStepReportedAgainOrEndedStartsNoCountAndAnEndedStepNeverOverruns)
{
    const auto start = Clock::now();
    PluginWatchdog watchdog (limits, start);

    // Reported again at every tick of the render: its time starts anew each time.
    for (auto at = 0ms; at <= 60s; at += 50ms)
    {
        watchdog.stepStarted (WorkerProtocol::Steps::rendering, start + at);
        ASSERT_EQ (watchdog.check (start + at), std::nullopt);
    }

    watchdog.stepEnded();
    EXPECT_EQ (watchdog.check (start + 61s), std::nullopt);
    EXPECT_EQ (watchdog.check (start + 200s), std::nullopt) << "no step runs";
    EXPECT_TRUE (watchdog.getStep().isEmpty());
}
