#include "PluginFileScanner.h"

#include <algorithm>

namespace
{
/** The paths under which the cache may list the plugin of a path: the path
    itself and, for a Windows VST3 bundle, the module inside it. The host and
    this tool record the bundle that was scanned, a scan of the module itself
    records the module, and an entry under either path describes the same plugin.
*/
juce::StringArray namesOfTheSamePlugin (const juce::String& pluginPath, const juce::String& modulePath)
{
    juce::StringArray paths (pluginPath);
    paths.addIfNotAlreadyThere (modulePath);
    return paths;
}
} // namespace

PluginFileScanner::PluginFileScanner (juce::AudioPluginFormatManager& formatsToAsk, PluginCache& cacheToUse,
                                      std::function<void (const juce::String& line)> logFunction)
    : formats (formatsToAsk)
    , cache (cacheToUse)
    , logLine (std::move (logFunction))
{
}

void PluginFileScanner::addFormats (juce::AudioPluginFormatManager& formatsToFill)
{
    formatsToFill.addFormat (new juce::VSTPluginFormat());
    formatsToFill.addFormat (new juce::VST3PluginFormat());
}

juce::String PluginFileScanner::modulePathFor (const juce::String& pluginPath)
{
#if JUCE_WINDOWS
    if (! juce::File::isAbsolutePath (pluginPath))
        return pluginPath;

    const juce::File file (pluginPath);

    if (file.hasFileExtension ("vst3") && file.isDirectory())
        return file.getChildFile ("Contents")
            .getChildFile ("x86_64-win")
            .getChildFile (file.getFileName())
            .getFullPathName();
#endif

    return pluginPath;
}

std::vector<juce::PluginDescription> PluginFileScanner::scan (const juce::String& pluginPath)
{
    if (pluginPath.isEmpty())
    {
        log ("ERROR: Empty plugin path");
        return {};
    }

    const auto modulePath = modulePathFor (pluginPath);
    const juce::File file (modulePath);

    if (! file.exists())
    {
        log ("ERROR: Plugin file does not exist: " + modulePath);
        return {};
    }

    const auto paths = namesOfTheSamePlugin (pluginPath, modulePath);
    std::vector<juce::PluginDescription> cached;

    for (const auto& type : cache.getTypes())
        if (paths.contains (type.fileOrIdentifier))
            cached.push_back (type);

    if (! cached.empty())
    {
        // Each entry against the file it names: a bundle folder and its module
        // have times of their own.
        const auto changed =
            std::any_of (cached.begin(), cached.end(),
                         [] (const juce::PluginDescription& description)
                         {
                             return juce::File (description.fileOrIdentifier).getLastModificationTime().toMilliseconds()
                                    != description.lastFileModTime.toMilliseconds();
                         });

        if (! changed)
        {
            log ("Using cached plugin data for: " + file.getFileName());
            return cached;
        }

        log ("Plugin file changed, rescanning: " + file.getFileName());

        for (const auto& path : paths)
            cache.removeTypesForFile (path);
    }

    log ("Scanning plugin file: " + pluginPath);

    juce::OwnedArray<juce::PluginDescription> found;

    for (auto* format : formats.getFormats())
    {
        format->findAllTypesForFile (found, modulePath);

        if (! found.isEmpty())
            break;
    }

    juce::Array<juce::PluginDescription> scanned;
    std::vector<juce::PluginDescription> result;

    for (auto* description : found)
    {
        // Recorded, as the host records it, under the path that was scanned:
        // a Windows VST3 bundle's, with the bundle's time, not its module's.
        if (modulePath != pluginPath)
        {
            description->fileOrIdentifier = pluginPath;
            description->lastFileModTime = juce::File (pluginPath).getLastModificationTime();
        }

        scanned.add (*description);
        result.push_back (*description);
    }

    cache.addTypes (std::move (scanned));
    return result;
}

void PluginFileScanner::log (const juce::String& line) const
{
    if (logLine)
        logLine (line);
}
