#include "PluginLoader.h"

// Temporary placeholders that keep the library linking: scanning a plugin file
// and resolving and loading a plugin replace both definitions in this file.

std::vector<juce::PluginDescription> PluginLoader::scanPluginFile (const juce::String&)
{
    return {};
}

void PluginLoader::loadPlugin (const juce::String&, const juce::String&, bool,
                               std::function<void (bool success, const juce::String& error)> onLoaded)
{
    runStartupSteps();

    if (onLoaded)
        onLoaded (false, "Failed to create plugin instance");
}
