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

void PluginLoader::setCrashMarkerFile (const juce::File& marker)
{
    jassert (crashMarker == nullptr); // not while a plugin's code runs under the old one
    crashMarkerFile = marker;
}

PluginLoader::ScopedCrashMarker::ScopedCrashMarker (const juce::String& pluginFile, const PluginLoader& loader)
    : file (loader.crashMarkerFile != juce::File() ? loader.crashMarkerFile : HostDataFolder::getCrashMarkerFile())
{
    file.getParentDirectory().createDirectory();

    if (! file.replaceWithText (pluginFile))
        loader.log ("ERROR: Could not write the crash marker " + file.getFullPathName()
                    + "; a crash while this plugin runs will not exclude it");
}

PluginLoader::ScopedCrashMarker::~ScopedCrashMarker()
{
    file.deleteFile();
}
