#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

namespace testing_support
{
/** Runs the message loop until the condition holds or the time-out passes.
    Returns whether the condition held. Never sleeps for a fixed time: the loop
    dispatches messages in short slices and checks the condition between them.
*/
inline bool pumpUntil (const std::function<bool()>& condition, int timeoutMs = 10000)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    return true;
}

/** Lets every message posted before this call run: posts a marker message and
    runs the loop until the marker has run, as messages run in the order they
    were posted. Returns false if the marker did not run within the time-out.
    Timers and delayed calls that are not yet due are not waited for.
*/
[[nodiscard]] inline bool pumpPendingMessages (int timeoutMs = 10000)
{
    auto markerRan = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([markerRan] { *markerRan = true; });
    return pumpUntil ([markerRan] { return *markerRan; }, timeoutMs);
}
} // namespace testing_support
