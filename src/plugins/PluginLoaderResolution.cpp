#include "PluginLoader.h"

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

std::vector<juce::PluginDescription> PluginLoader::scanPluginFile (const juce::String& pluginPath)
{
    if (pluginPath.isEmpty())
    {
        log ("ERROR: Empty plugin path");
        return {};
    }

    const juce::File file (pluginPath);

    if (! file.exists())
    {
        log ("ERROR: Plugin file does not exist: " + pluginPath);
        return {};
    }

    std::vector<juce::PluginDescription> cached;

    for (const auto& type : knownPlugins.getTypes())
        if (type.fileOrIdentifier == pluginPath)
            cached.push_back (type);

    if (! cached.empty())
    {
        const auto changed = std::any_of (cached.begin(), cached.end(),
                                          [&file] (const juce::PluginDescription& description) {
                                              return file.getLastModificationTime().toMilliseconds()
                                                     != description.lastFileModTime.toMilliseconds();
                                          });

        if (! changed)
        {
            log ("Using cached plugin data for: " + file.getFileName());
            return cached;
        }

        log ("Plugin file changed, rescanning: " + file.getFileName());

        knownPlugins.removeTypesForFile (pluginPath);
    }

    log ("Scanning plugin file: " + pluginPath);

    juce::OwnedArray<juce::PluginDescription> found;

    for (auto* format : formatManager.getFormats())
    {
        format->findAllTypesForFile (found, pluginPath);

        if (! found.isEmpty())
            break;
    }

    juce::Array<juce::PluginDescription> scanned;
    std::vector<juce::PluginDescription> result;

    for (auto* description : found)
    {
        scanned.add (*description);
        result.push_back (*description);
    }

    knownPlugins.addTypes (std::move (scanned));
    return result;
}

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

void PluginLoader::loadPlugin (const juce::String& pluginPath, const juce::String& pluginName, bool lookUpByName,
                               std::function<void (bool success, const juce::String& error)> onLoaded)
{
    const auto report = [&onLoaded] (bool success, const juce::String& error)
    {
        if (onLoaded)
            onLoaded (success, error);
    };

    const auto refuse = [this, &report] (const juce::String& entry)
    {
        log ("SKIPPED (excluded): " + entry);
        report (false, "Plugin is in exclude list (previously crashed)");
    };

    runStartupSteps();
    unloadPlugin();

    const auto isAudioUnit = pluginPath.startsWith ("AudioUnit:");
    const auto byName = ! isAudioUnit && lookUpByName && pluginName.isNotEmpty();

    if (pluginPath.isNotEmpty() && isExcluded (pluginPath))
    {
        refuse (pluginPath);
        return;
    }

    // Markers of earlier versions held the plugin name of a load by name.
    if (byName && isExcluded (pluginName))
    {
        refuse (pluginName);
        return;
    }

    juce::PluginDescription description;

    if (isAudioUnit)
    {
        log ("AudioUnit identifier detected: " + pluginPath);

        if (! findAudioUnit (pluginPath, description))
        {
            report (false, "AudioUnit not found: " + pluginPath);
            return;
        }
    }
    else if (byName)
    {
        log ("Looking up plugin by name in cache: " + pluginName);
        const auto cache = toVector (knownPlugins.getTypes());

        if (auto* match = chooseByName (cache, pluginName))
        {
            description = *match;
            log ("Found in cache: " + description.name + " (" + description.fileOrIdentifier + ")");
        }
        else
        {
            log ("ERROR: Could not find plugin '" + pluginName + "' in cache");
            report (false, "Plugin not found in cache: " + pluginName);
            return;
        }
    }
    else
    {
        // Examining the file runs its code.
        writeCrashMarker (pluginPath);
        const auto found = scanPluginFile (pluginPath);

        if (found.empty())
        {
            log ("ERROR: No plugins found in file");
            deleteCrashMarker();
            report (false, "Could not find plugin at path: " + pluginPath);
            return;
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

        const auto* match = pluginName.isNotEmpty() ? chooseByName (found, pluginName) : nullptr;

        if (match != nullptr)
        {
            description = *match;
            log ("Matched plugin: " + description.name);
        }
        else
        {
            description = found.front();

            if (pluginName.isNotEmpty() && found.size() > 1)
                log ("WARNING: Could not match plugin name '" + pluginName + "', using first: " + description.name);
        }
    }

    // However the plugin was found, its file decides: a plugin that brought the
    // tool down is refused by file, and by the name an older marker recorded.
    for (const auto& entry : { description.fileOrIdentifier, description.name })
    {
        if (entry.isNotEmpty() && isExcluded (entry))
        {
            deleteCrashMarker();
            refuse (entry);
            return;
        }
    }

    // From here until unloadPlugin has released the instance, the plugin's code
    // can run at any moment: the marker names its file all that time.
    writeCrashMarker (description.fileOrIdentifier);
    log ("Loading: " + description.name + " by " + description.manufacturerName);

    juce::String error;
    pluginInstance = formatManager.createPluginInstance (description, sampleRate, blockSize, error);

    if (pluginInstance == nullptr)
    {
        log ("ERROR: Failed to load plugin - " + error);
        deleteCrashMarker();
        report (false, error.isNotEmpty() ? error : juce::String ("Failed to create plugin instance"));
        return;
    }

    log ("Plugin loaded successfully: " + pluginInstance->getName());
    pluginInstance->setRateAndBufferSizeDetails (sampleRate, blockSize);
    pluginInstance->prepareToPlay (sampleRate, blockSize);
    report (true, {});
}
