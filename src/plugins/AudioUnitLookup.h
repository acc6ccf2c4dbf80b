#pragma once

#include "PluginCache.h"

#include <functional>

/** Finds the cached AudioUnit that an identifier of the form
    "AudioUnit:<group>/<type>,<subtype>,<manufacturer>" names: the first
    AudioUnit entry whose identifier contains both the subtype and the
    manufacturer code (ignoring case), else the first whose name or identifier
    contains the subtype. The type code plays no part.

    False, leaving description alone, for text without the "AudioUnit:" prefix
    or a slash, for another number of codes, and when nothing matches. Logs the
    codes looked for and the outcome; log is called synchronously on this
    thread and may be empty.
*/
bool findAudioUnit (const PluginCache& cache, const juce::String& identifier, juce::PluginDescription& description,
                    const std::function<void (const juce::String& line)>& log);
