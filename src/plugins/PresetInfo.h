#pragma once

#include <juce_core/juce_core.h>

/** What one preset file says: which plugin it belongs to and the plugin's saved state. */
struct PresetInfo
{
    juce::String pluginPath;
    juce::String pluginName;
    juce::String presetName;
    juce::MemoryBlock stateData;
    bool isValid = false;
    bool isShellPlugin = false;
    bool resolveByName = false;
    juce::String errorMessage;

    /** Why a "memoryBlock" that is there could not be decoded (stateData is then
        empty and the plugin keeps its default state), else empty.
    */
    juce::String stateProblem;
};

/** Reads a preset file. Never throws and logs nothing: every outcome is in the record. */
PresetInfo readPresetFile (const juce::File& presetFile);
