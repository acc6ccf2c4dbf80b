#include "PluginLoader.h"

namespace
{
/** The name matching rule of the by-name lookup and of the choice inside a
    shell file: an equal name (ignoring case) anywhere wins; otherwise the first
    name that contains, or is contained in, the wanted one.
*/
const juce::PluginDescription* findByName (const std::vector<juce::PluginDescription>& candidates,
                                           const juce::String& pluginName)
{
    for (const auto& candidate : candidates)
        if (candidate.name.equalsIgnoreCase (pluginName))
            return &candidate;

    for (const auto& candidate : candidates)
        if (candidate.name.containsIgnoreCase (pluginName) || pluginName.containsIgnoreCase (candidate.name))
            return &candidate;

    return nullptr;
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

void PluginLoader::loadPlugin (const juce::String& pluginPath, const juce::String& pluginName, bool lookUpByName,
                               std::function<void (bool success, const juce::String& error)> onLoaded)
{
    const auto report = [&onLoaded] (bool success, const juce::String& error)
    {
        if (onLoaded)
            onLoaded (success, error);
    };

    runStartupSteps();
    unloadPlugin();

    if (pluginPath.isNotEmpty() && isExcluded (pluginPath))
    {
        log ("SKIPPED (excluded): " + pluginPath);
        report (false, "Plugin is in exclude list (previously crashed)");
        return;
    }

    writeCrashMarker (pluginPath.isNotEmpty() ? pluginPath : pluginName);

    juce::PluginDescription description;

    if (pluginPath.startsWith ("AudioUnit:"))
    {
        log ("AudioUnit identifier detected: " + pluginPath);

        if (! findAudioUnit (pluginPath, description))
        {
            deleteCrashMarker();
            report (false, "AudioUnit not found: " + pluginPath);
            return;
        }
    }
    else if (lookUpByName && pluginName.isNotEmpty())
    {
        log ("Looking up plugin by name in cache: " + pluginName);
        const auto cache = toVector (knownPlugins.getTypes());

        if (auto* match = findByName (cache, pluginName))
        {
            description = *match;
            log ("Found in cache: " + description.name + " (" + description.fileOrIdentifier + ")");
        }
        else
        {
            log ("ERROR: Could not find plugin '" + pluginName + "' in cache");
            deleteCrashMarker();
            report (false, "Plugin not found in cache: " + pluginName);
            return;
        }
    }
    else
    {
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

        const auto* match = pluginName.isNotEmpty() ? findByName (found, pluginName) : nullptr;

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
    deleteCrashMarker();
    pluginInstance->setRateAndBufferSizeDetails (sampleRate, blockSize);
    pluginInstance->prepareToPlay (sampleRate, blockSize);
    report (true, {});
}
