#pragma once

#include "processing/RunTiming.h"

#include <juce_core/juce_core.h>

#include <chrono>
#include <optional>

/** Decides, for one worker, whether its plugin has stopped responding: the one
    place where the tool makes that judgement.

    The worker reports each step in which the plugin's code runs (and, while
    the editor renders, the same step again at every tick); the step's time
    starts with each report and ends when the step is done. The owner looks
    regularly (check); a step that has run longer than its limit
    (RunTiming::StepLimits) has stopped responding.

    Time is read from a monotonic clock. When this process has not been seen
    running for a while (its looks, and the reports it was given, far apart),
    it was not running (the computer slept, or the machine stood still): then
    nobody's time passed, and the step's time starts again. Message thread only; no thread, no timer of its own.
*/
class PluginWatchdog final
{
public:
    using Clock = std::chrono::steady_clock;

    /** Looks further apart than this mean that this process was not running. */
    static constexpr std::chrono::seconds pauseThreshold{ 3 };

    /** now: when the owner made it, the first moment this process is known to have run. */
    explicit PluginWatchdog (RunTiming::StepLimits limitsToUse, Clock::time_point now = Clock::now());

    /** The step has begun, or still runs and was reported again. */
    void stepStarted (const juce::String& step, Clock::time_point now = Clock::now());

    /** The step has returned. */
    void stepEnded();

    /** The step that has stopped responding, or nothing; called regularly
        (every fraction of a second) by the owner.
    */
    std::optional<juce::String> check (Clock::time_point now = Clock::now());

    /** The limit of the step that stopped responding. */
    std::chrono::seconds getLimit (const juce::String& stepName) const
    {
        return limits.forStep (stepName);
    }

    /** The step that runs, or empty. */
    const juce::String& getStep() const noexcept
    {
        return step;
    }

private:
    const RunTiming::StepLimits limits;
    juce::String step;
    Clock::time_point stepStart;
    Clock::time_point lastSeenRunning; // the last moment this process is known to have run

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginWatchdog)
};
