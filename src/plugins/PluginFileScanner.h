#pragma once

#include "PluginCache.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <vector>

/** Finds the plugins in one file: from the cache while the file is unchanged,
    otherwise by asking the formats in turn, keeping what they find in the
    cache (never in the host's cache file).

    Message thread only.
*/
class PluginFileScanner final
{
public:
    /** Scans with the formats, in their order, against the cache; both must
        outlive the scanner. log receives each line, synchronously, on the
        thread of the scan; lines are dropped while it is empty.
    */
    PluginFileScanner (juce::AudioPluginFormatManager& formats, PluginCache& cache,
                       std::function<void (const juce::String& line)> log);

    /** The descriptions of the plugins in the file. The cache's entries for the
        path answer when each matches its file's modification time to the
        millisecond; otherwise they are removed and the file is examined (which
        runs its code) by each format in turn until one finds something, and
        that is added to the cache. Empty, with an error line, for an empty or
        missing path.
    */
    std::vector<juce::PluginDescription> scan (const juce::String& pluginPath);

    /** Registers the formats that plugins are found and loaded with, in the
        order they are asked: VST, then VST3.
    */
    static void addFormats (juce::AudioPluginFormatManager& formats);

    /** The path that the formats are given for a plugin path. Windows VST3
        plugins are installed either as a single module file or as a bundle
        folder (<name>.vst3/Contents/x86_64-win/<name>.vst3), and the host
        records the bundle's path; JUCE 7.0.5 loads a Windows VST3 only from its
        module file, so a bundle stands for the module inside it. On Linux JUCE
        finds the module inside a bundle itself, and the path is returned as it is.
    */
    static juce::String modulePathFor (const juce::String& pluginPath);

private:
    void log (const juce::String& line) const;

    juce::AudioPluginFormatManager& formats;
    PluginCache& cache;
    std::function<void (const juce::String& line)> logLine;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginFileScanner)
};
