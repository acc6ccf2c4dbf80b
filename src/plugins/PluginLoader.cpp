#include "PluginLoader.h"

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

    const auto root = juce::XmlDocument (cacheFile).getDocumentElement();

    if (root == nullptr)
        return;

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
}

void PluginLoader::log (const juce::String& line) const
{
    if (logCallback)
        logCallback (line);
}
