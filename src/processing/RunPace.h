#pragma once

#include <juce_core/juce_core.h>

/** How long a run has left, told from its own pace so far: the time the
    favorites done took, spread over those still to come.
*/
namespace RunPace
{
/** "less than a minute left", "about 1 minute left", "about 4 minutes left",
    "about 2 hours left"; empty before the first favorite is done and once the
    last one is.
*/
juce::String describeTimeLeft (double secondsSoFar, int done, int total);
} // namespace RunPace
