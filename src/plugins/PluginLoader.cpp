#include "PluginLoader.h"

#include "xml/CheckedXmlDocument.h"

PluginLoader::PluginLoader()
{
    formatManager.addFormat (new juce::VSTPluginFormat());
    formatManager.addFormat (new juce::VST3PluginFormat());
}

PluginLoader::~PluginLoader()
{
    deleteCrashMarker();
    unloadPlugin();
}

void PluginLoader::runStartupSteps()
{
    if (startupStepsDone)
        return;

    startupStepsDone = true;

    loadPluginCache();
    loadExcludeList();
    checkForCrashedPlugin(); // after the list is read, which would otherwise drop what this adds
}

juce::File PluginLoader::getHostDataFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Kivrel")
        .getChildFile ("Host");
}

void PluginLoader::loadPluginCache()
{
    const auto cacheFile = getHostDataFolder().getChildFile ("scannedplugins.xml");

    if (! cacheFile.existsAsFile())
        return;

    CheckedXmlDocument document (cacheFile);
    const auto root = document.getDocumentElement();

    if (root == nullptr)
    {
        // Refused like this, the cache is ignored for the session, as a missing one is.
        if (document.wasRefused())
            log ("ERROR: Could not parse " + cacheFile.getFileName() + ": " + document.getLastParseError()
                 + "; the plugin cache is not used");

        return;
    }

    knownPlugins.recreateFromXml (*root);
    log ("Loaded plugin cache: " + juce::String (knownPlugins.getNumTypes()) + " plugins");
}

void PluginLoader::unloadPlugin()
{
    pluginEditor.reset();

    if (pluginInstance == nullptr)
        return;

    pluginInstance->releaseResources();

    // On Linux, JUCE collects the callbacks of every file descriptor that is
    // ready before it runs any of them. When a VST3 editor goes away, its
    // descriptor's callback is unregistered, but a copy may already be
    // collected for this turn; it belongs to the host run loop that the last
    // VST3 instance keeps alive. Deleting the instance in this same turn would
    // leave that copy calling into a deleted run loop, so the instance is
    // deleted in a later turn instead.
    retiredInstances.push_back (std::move (pluginInstance));

    juce::MessageManager::callAsync (
        [weakThis = juce::WeakReference<PluginLoader> (this)]
        {
            if (weakThis != nullptr)
                weakThis->retiredInstances.clear();
        });
}

void PluginLoader::log (const juce::String& line) const
{
    if (logCallback)
        logCallback (line);
}
