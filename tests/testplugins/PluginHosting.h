#pragma once

// Loading the test plugins straight through JUCE's VST and VST3 formats, the
// way the tool's loader does, without the loader.

#include "plugins/PluginFileScanner.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

namespace plugin_hosting
{
/** The file that JUCE's formats are given for a test plugin's path, as the
    tool's loader gives it (a Windows VST3 bundle stands for its module).
*/
inline juce::String loadablePath (const juce::String& path)
{
    return PluginFileScanner::modulePathFor (path);
}

/** What the format reports for the file, in the format's order. */
inline std::vector<juce::PluginDescription> findTypes (juce::AudioPluginFormat& format, const juce::String& path)
{
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, loadablePath (path));

    std::vector<juce::PluginDescription> result;

    for (const auto* description : found)
        result.push_back (*description);

    return result;
}

/** The file's description with the given name; an empty description if there is none. */
inline juce::PluginDescription findType (juce::AudioPluginFormat& format, const juce::String& path,
                                         const juce::String& name)
{
    for (const auto& description : findTypes (format, path))
        if (description.name == name)
            return description;

    return {};
}

/** An instance made as the tool makes it: at 44100 Hz with blocks of 512 samples unless told otherwise. */
inline std::unique_ptr<juce::AudioPluginInstance> createInstance (juce::AudioPluginFormat& format,
                                                                  const juce::PluginDescription& description,
                                                                  double sampleRate = 44100.0, int blockSize = 512)
{
    juce::String error;
    return format.createInstanceFromDescription (description, sampleRate, blockSize, error);
}

/** The first description of the file, made into an instance. */
inline std::unique_ptr<juce::AudioPluginInstance> createFirstInstance (juce::AudioPluginFormat& format,
                                                                       const juce::String& path)
{
    const auto types = findTypes (format, path);
    return types.empty() ? nullptr : createInstance (format, types.front());
}
} // namespace plugin_hosting
