#include "PluginLoader.h"

#include "host/HostDataFolder.h"
#include "xml/CheckedXmlDocument.h"

namespace
{
/** KnownPluginList reads the cache's tags in any letter case, but asserts on
    every match that differs in case from its own; a cache written in another
    letter case is valid, so its tags are given JUCE's spelling first.
*/
void useJuceTagNames (juce::XmlElement& root)
{
    if (root.getTagName().equalsIgnoreCase ("KNOWNPLUGINS"))
        root.setTagName ("KNOWNPLUGINS");

    for (auto* child : root.getChildIterator())
        for (const auto* name : { "PLUGIN", "BLACKLISTED" })
            if (child->getTagName().equalsIgnoreCase (name))
                child->setTagName (name);
}
} // namespace

PluginLoader::PluginLoader()
{
    formatManager.addFormat (new juce::VSTPluginFormat());
    formatManager.addFormat (new juce::VST3PluginFormat());
}

PluginLoader::~PluginLoader()
{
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

void PluginLoader::loadPluginCache()
{
    const auto cacheFile = HostDataFolder::getPluginCacheFile();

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

    useJuceTagNames (*root);
    knownPlugins.recreateFromXml (*root);
    log ("Loaded plugin cache: " + juce::String (knownPlugins.getNumTypes()) + " plugins");
}

void PluginLoader::unloadPlugin()
{
    pluginEditor.reset();

    if (pluginInstance == nullptr)
        return;

    pluginInstance->releaseResources();
    pluginInstance.reset();

    // The plugin's code has stopped running for this favorite, its destructor
    // included: the crash marker that loadPlugin wrote goes with it.
    crashMarker.reset();
}

void PluginLoader::log (const juce::String& line) const
{
    if (logCallback)
        logCallback (line);
}
