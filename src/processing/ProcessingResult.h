#pragma once

#include <juce_core/juce_core.h>

/** The outcome of one favorite of a run, as the run reports it and the
    windows show it.
*/
struct ProcessingResult
{
    juce::String presetFile;
    juce::String presetName;
    juce::String thumbnailPath;
    bool success = false;
    juce::String errorMessage;
};
