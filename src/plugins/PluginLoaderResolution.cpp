#include "PluginLoader.h"

#include "AudioUnitLookup.h"

#include <utility>

namespace
{
/** The name matching rule of the by-name lookup and of the choice inside a
    shell file. A candidate without a name never matches. Equal names (ignoring
    case) win; without one, names that contain, or are contained in, the wanted
    one match. Returns the matches of the winning pass, in the candidates' order.
*/
std::vector<const juce::PluginDescription*> findByName (const std::vector<juce::PluginDescription>& candidates,
                                                        const juce::String& pluginName)
{
    std::vector<const juce::PluginDescription*> equal, containing;

    for (const auto& candidate : candidates)
    {
        if (candidate.name.isEmpty())
            continue;

        if (candidate.name.equalsIgnoreCase (pluginName))
            equal.push_back (&candidate);
        else if (candidate.name.containsIgnoreCase (pluginName) || pluginName.containsIgnoreCase (candidate.name))
            containing.push_back (&candidate);
    }

    return ! equal.empty() ? equal : containing;
}

std::vector<juce::PluginDescription> toVector (const juce::Array<juce::PluginDescription>& types)
{
    return { types.begin(), types.end() };
}
} // namespace

const juce::PluginDescription* PluginLoader::chooseByName (const std::vector<juce::PluginDescription>& candidates,
                                                           const juce::String& pluginName) const
{
    const auto matches = findByName (candidates, pluginName);

    if (matches.empty())
        return nullptr;

    if (matches.size() > 1)
    {
        juce::StringArray names;

        for (const auto* match : matches)
            names.add (match->name + " (" + match->fileOrIdentifier + ")");

        log ("WARNING: " + juce::String ((int) matches.size()) + " plugins match the name '" + pluginName
             + "': " + names.joinIntoString (", ") + "; using the first: " + matches.front()->name);
    }

    return matches.front();
}

bool PluginLoader::isRefused (const juce::String& entry, juce::String& error) const
{
    if (entry.isEmpty() || ! excludeList.contains (entry))
        return false;

    log ("SKIPPED (excluded): " + entry);
    error = "Plugin is in exclude list (previously crashed)";
    return true;
}

void PluginLoader::loadPlugin (const juce::String& pluginPath, const juce::String& pluginName, bool lookUpByName,
                               std::function<void (bool success, const juce::String& error)> onLoaded)
{
    runStartupSteps();
    unloadPlugin();

    // The list as it is now, not as it was when this loader started: since
    // then another process may have excluded the plugin (a worker started
    // ahead of its favorite, a plugin found again by name). Read quietly: the
    // count was logged when the run began.
    {
        const auto keptLog = std::exchange (logCallback, nullptr);
        excludeList.load();
        logCallback = keptLog;
    }

    // Held from the moment plugin code can run (the examination of a file, or
    // the creation of the instance); kept with the instance on success.
    std::unique_ptr<ScopedCrashMarker> marker;
    juce::PluginDescription description;
    juce::String error;
    const auto loaded = findPlugin (pluginPath, pluginName, lookUpByName, marker, description, error)
                        && createInstance (description, marker, error);

    if (loaded)
        crashMarker = std::move (marker);
    else
        marker.reset();

    if (onLoaded)
        onLoaded (loaded, error);
}

bool PluginLoader::findPlugin (const juce::String& pluginPath, const juce::String& pluginName, bool lookUpByName,
                               std::unique_ptr<ScopedCrashMarker>& marker, juce::PluginDescription& description,
                               juce::String& error)
{
    const auto isAudioUnit = pluginPath.startsWith ("AudioUnit:");
    const auto byName = ! isAudioUnit && lookUpByName && pluginName.isNotEmpty();

    // Markers of earlier versions held the plugin name of a load by name.
    if (isRefused (pluginPath, error) || (byName && isRefused (pluginName, error)))
        return false;

    if (isAudioUnit)
    {
        log ("AudioUnit identifier detected: " + pluginPath);

        if (! findAudioUnit (knownPlugins, pluginPath, description, logToCallback))
        {
            error = "AudioUnit not found: " + pluginPath;
            return false;
        }
    }
    else if (byName)
    {
        log ("Looking up plugin by name in cache: " + pluginName);
        const auto cache = toVector (knownPlugins.getTypes());
        const auto* match = chooseByName (cache, pluginName);

        if (match == nullptr)
        {
            log ("ERROR: Could not find plugin '" + pluginName + "' in cache");
            error = "Plugin not found in cache: " + pluginName;
            return false;
        }

        description = *match;
        log ("Found in cache: " + description.name + " (" + description.fileOrIdentifier + ")");
    }
    else
    {
        // Examining the file runs its code.
        marker = std::make_unique<ScopedCrashMarker> (pluginPath, *this);

        if (! chooseInFile (pluginPath, pluginName, description, error))
            return false;
    }

    // However the plugin was found, its file decides: a plugin that brought the
    // tool down is refused by file, and by the name an older marker recorded.
    if (excludeList.contains (description.fileOrIdentifier) || excludeList.contains (description.name))
        marker.reset();

    return ! isRefused (description.fileOrIdentifier, error) && ! isRefused (description.name, error);
}

bool PluginLoader::chooseInFile (const juce::String& pluginPath, const juce::String& pluginName,
                                 juce::PluginDescription& description, juce::String& error)
{
    const auto found = scanner.scan (pluginPath);

    if (found.empty())
    {
        log ("ERROR: No plugins found in file");
        error = "Could not find plugin at path: " + pluginPath;
        return false;
    }

    if (found.size() > 1)
    {
        log ("Found " + juce::String ((int) found.size()) + " plugins in shell:");

        for (const auto& candidate : found)
            log ("  - " + candidate.name + " (" + candidate.manufacturerName + ")");
    }
    else
    {
        log ("Found plugin: " + found.front().name);
    }

    if (const auto* match = pluginName.isNotEmpty() ? chooseByName (found, pluginName) : nullptr)
    {
        description = *match;
        log ("Matched plugin: " + description.name);
        return true;
    }

    description = found.front();

    if (pluginName.isNotEmpty() && found.size() > 1)
        log ("WARNING: Could not match plugin name '" + pluginName + "', using first: " + description.name);

    return true;
}

bool PluginLoader::createInstance (const juce::PluginDescription& description,
                                   std::unique_ptr<ScopedCrashMarker>& marker, juce::String& error)
{
    // From here until unloadPlugin has released the instance, the plugin's code
    // can run at any moment: the marker names its file all that time.
    marker.reset();
    marker = std::make_unique<ScopedCrashMarker> (description.fileOrIdentifier, *this);
    log ("Loading: " + description.name + " by " + description.manufacturerName);

    // A cache entry may name a Windows VST3 bundle, which JUCE loads through its module.
    auto instanceDescription = description;
    instanceDescription.fileOrIdentifier = PluginFileScanner::modulePathFor (description.fileOrIdentifier);

    pluginInstance = formatManager.createPluginInstance (instanceDescription, sampleRate, blockSize, error);

    if (pluginInstance == nullptr)
    {
        log ("ERROR: Failed to load plugin - " + error);

        if (error.isEmpty())
            error = "Failed to create plugin instance";

        return false;
    }

    log ("Plugin loaded successfully: " + pluginInstance->getName());
    pluginInstance->setRateAndBufferSizeDetails (sampleRate, blockSize);
    pluginInstance->prepareToPlay (sampleRate, blockSize);
    return true;
}
