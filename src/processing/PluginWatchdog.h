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

    Time is read from a monotonic clock. When the owner's own looks were far
    apart, this process was not running either (the computer slept, or the
    machine stood still): then nobody's time passed, and the step's time
    starts again. Message thread only; no thread, no timer of its own.
*/
class PluginWatchdog final
{
public:
    using Clock = std::chrono::steady_clock;

    /** Looks further apart than this mean that this process was not running. */
    static constexpr std::chrono::seconds pauseThreshold{ 3 };

    explicit PluginWatchdog (RunTiming::StepLimits limitsToUse);

    /** The step has begun, or still runs and was reported again. */
    void stepStarted (const juce::String& step, Clock::time_point now = Clock::now());

    /** The step has returned. */
    void stepEnded();

    /** The step that has stopped responding, or nothing; called regularly
        (every fraction of a second) by the owner.
    */
    std::optional<juce::String> check (Clock::time_point now = Clock::now());

    /** The limit of the step that stopped responding. */
    std::chrono::seconds getLimit (const juce::String& step) const
    {
        return limits.forStep (step);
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
    std::optional<Clock::time_point> lastCheck;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginWatchdog)
};
