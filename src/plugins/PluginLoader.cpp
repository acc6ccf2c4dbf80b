#include "PluginLoader.h"

#include "host/HostDataFolder.h"

PluginLoader::PluginLoader()
{
    PluginFileScanner::addFormats (formatManager);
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

    knownPlugins.load (HostDataFolder::getPluginCacheFile(), logToCallback);
    excludeList.load();
}

void PluginLoader::unloadPlugin()
{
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

PluginLoader::ScopedCrashMarker::ScopedCrashMarker (const juce::String& pluginFile, const PluginLoader& loader)
{
    const auto marker = HostDataFolder::getCrashMarkerFile();
    marker.getParentDirectory().createDirectory();

    if (! marker.replaceWithText (pluginFile))
        loader.log ("ERROR: Could not write the crash marker " + marker.getFullPathName()
                    + "; a crash while this plugin runs will not exclude it");
}

PluginLoader::ScopedCrashMarker::~ScopedCrashMarker()
{
    HostDataFolder::getCrashMarkerFile().deleteFile();
}
