#include "PluginWatchdog.h"

PluginWatchdog::PluginWatchdog (RunTiming::StepLimits limitsToUse)
    : limits (limitsToUse)
{
}

void PluginWatchdog::stepStarted (const juce::String& stepToWatch, Clock::time_point now)
{
    step = stepToWatch;
    stepStart = now;
}

void PluginWatchdog::stepEnded()
{
    step = {};
}

std::optional<juce::String> PluginWatchdog::check (Clock::time_point now)
{
    const auto paused = lastCheck.has_value() && now - *lastCheck > pauseThreshold;
    lastCheck = now;

    if (step.isEmpty())
        return std::nullopt;

    // The plugin had no chance to answer while nothing ran.
    if (paused)
        stepStart = now;

    if (now - stepStart > limits.forStep (step))
        return step;

    return std::nullopt;
}
