#pragma once

#include <juce_events/juce_events.h>

#include <functional>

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

/** Lets every message that is already posted run. */
inline void pumpPendingMessages()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}
} // namespace testing_support
