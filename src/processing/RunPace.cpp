/*
 * Estimates the time left from the average time per favorite so far and words it for display.
 */
#include "RunPace.h"

namespace RunPace
{
juce::String describeTimeLeft (double secondsSoFar, int done, int total)
{
    if (done <= 0 || done >= total || secondsSoFar < 0.0)
        return {};

    // 120 seconds for 3 of 10 gives 40 each, so 280 for the other 7: "about 5 minutes left".
    const auto secondsLeft = secondsSoFar / done * (total - done);
    const auto minutesLeft = juce::roundToInt (secondsLeft / 60.0);

    if (secondsLeft < 60.0)
        return "less than a minute left";

    if (minutesLeft < 90)
        return "about " + juce::String (minutesLeft) + (minutesLeft == 1 ? " minute left" : " minutes left");

    return "about " + juce::String (juce::roundToInt (secondsLeft / 3600.0)) + " hours left";
}
} // namespace RunPace
