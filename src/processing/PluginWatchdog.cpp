/*
 * Times one plugin step at a time against its limit, with an empty step name meaning that nothing
 * is being timed.
 */
#include "PluginWatchdog.h"

#include <algorithm>

PluginWatchdog::PluginWatchdog (RunTiming::StepLimits limitsToUse, Clock::time_point now)
    : limits (limitsToUse)
    , lastSeenRunning (now)
{
}

void PluginWatchdog::stepStarted (const juce::String& stepToWatch, Clock::time_point now)
{
    step = stepToWatch;
    stepStart = now;
    lastSeenRunning = std::max (lastSeenRunning, now);
}

void PluginWatchdog::stepEnded()
{
    step = {};
}

std::optional<juce::String> PluginWatchdog::check (Clock::time_point now)
{
    // Compared before lastSeenRunning moves up to now, or no gap would ever show. Looks 10 seconds
    // apart exceed the threshold of 3, so a running step starts again from zero.
    const auto paused = now - lastSeenRunning > pauseThreshold;
    lastSeenRunning = std::max (lastSeenRunning, now);

    if (step.isEmpty())
        return std::nullopt;

    // The plugin had no chance to answer while nothing ran.
    if (paused)
        stepStart = now;

    if (now - stepStart > limits.forStep (step))
        return step;

    return std::nullopt;
}
