#pragma once

// Helpers for the tests that scan and load the real test plugins through a
// PluginLoader: the crash marker as it is while the loader logs, the outcome
// of a load, and a plugin format that only records what it is asked.

#include "PluginTestSupport.h"
#include "host/HostDataFolder.h"
#include "testplugins/PluginHosting.h"

#include <functional>
#include <vector>

namespace resolution_test_support
{
/** Stands for "no crash marker on disk" in recorded marker states. */
inline const juce::String noMarker ("<no marker>");

inline juce::File markerFile()
{
    return HostDataFolder::get().getChildFile ("ThumbnailGenerator-Loading.txt");
}

inline juce::File excludeListFile()
{
    return HostDataFolder::get().getChildFile ("Plugin-Exclude-List.txt");
}

/** The crash marker's exact text, or noMarker. */
inline juce::String readMarker()
{
    const auto file = markerFile();
    return file.existsAsFile() ? file.loadFileAsString() : noMarker;
}

/** Every line a loader logs, with the crash marker's text at the moment the line was logged. */
struct MarkedLog
{
    void connect (PluginLoader& loader)
    {
        loader.logCallback = callback();
    }

    /** Records each line it is given with the marker's text, on the thread that logs it. */
    std::function<void (const juce::String& line)> callback()
    {
        return [this] (const juce::String& line)
        {
            lines.add (line);
            markers.add (readMarker());
        };
    }

    void clear()
    {
        lines.clear();
        markers.clear();
    }

    juce::StringArray lines, markers;
};

/** What a loader's onLoaded received. */
struct LoadOutcome
{
    int calls = 0;
    bool success = false;
    juce::String error;
};

inline LoadOutcome load (PluginLoader& loader, const juce::String& path, const juce::String& name, bool lookUpByName)
{
    LoadOutcome outcome;
    loader.loadPlugin (path, name, lookUpByName,
                       [&outcome] (bool success, const juce::String& error)
                       {
                           ++outcome.calls;
                           outcome.success = success;
                           outcome.error = error;
                       });
    return outcome;
}

/** A format that finds nothing and records every path it is asked to examine. */
class RecordingFormat final : public juce::AudioPluginFormat
{
public:
    explicit RecordingFormat (juce::StringArray& pathsToRecord)
        : askedPaths (pathsToRecord)
    {
    }

    juce::String getName() const override
    {
        return "Recording";
    }
    void findAllTypesForFile (juce::OwnedArray<juce::PluginDescription>&, const juce::String& path) override
    {
        askedPaths.add (path);
    }
    bool fileMightContainThisPluginType (const juce::String&) override
    {
        return true;
    }
    juce::String getNameOfPluginFromIdentifier (const juce::String& identifier) override
    {
        return identifier;
    }
    bool pluginNeedsRescanning (const juce::PluginDescription&) override
    {
        return false;
    }
    bool doesPluginStillExist (const juce::PluginDescription&) override
    {
        return false;
    }
    bool canScanForPlugins() const override
    {
        return false;
    }
    bool isTrivialToScan() const override
    {
        return true;
    }
    juce::StringArray searchPathsForPlugins (const juce::FileSearchPath&, bool, bool) override
    {
        return {};
    }
    juce::FileSearchPath getDefaultLocationsToSearch() override
    {
        return {};
    }

private:
    void createPluginInstance (const juce::PluginDescription&, double, int, PluginCreationCallback callback) override
    {
        callback (nullptr, "The recording format makes no instances");
    }
    bool requiresUnblockedMessageThreadDuringCreation (const juce::PluginDescription&) const override
    {
        return false;
    }

    juce::StringArray& askedPaths;
};

inline juce::StringArray namesOf (const std::vector<juce::PluginDescription>& descriptions)
{
    juce::StringArray names;

    for (const auto& description : descriptions)
        names.add (description.name);

    return names;
}

/** The cache's descriptions of one file, in cache order. */
inline std::vector<juce::PluginDescription> cachedFor (const PluginCache& cache, const juce::String& path)
{
    std::vector<juce::PluginDescription> result;

    for (const auto& description : cache.getTypes())
        if (description.fileOrIdentifier == path)
            result.push_back (description);

    return result;
}
} // namespace resolution_test_support
