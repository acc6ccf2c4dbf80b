#pragma once

#include "ExcludeList.h"
#include "host/HostDataFolder.h"
#include "PluginCache.h"
#include "PluginFileScanner.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <vector>

/** The plugin catalogue: the plugin formats (VST, then VST3), the host's plugin
    cache, the exclude list and crash marker, and the one plugin instance that
    is loaded at a time, with its editor.

    Everything runs on the message thread.
*/
class PluginLoader final
{
public:
    /** Registers the formats. The start-up steps that read files and write log
        lines wait for runStartupSteps(), so that the owner can connect
        logCallback first.
    */
    PluginLoader();

    /** Unloads the plugin and deletes the instance; removes the crash marker.
        Whoever showed the plugin's editor has deleted it by then.
    */
    ~PluginLoader();

    /** Reads the plugin cache and the exclude list. Runs once; later calls do
        nothing. loadPlugin runs it first if nobody has yet. A crash marker is
        left alone: it may name the plugin that another worker is loading, and
        the main process, which starts the workers, turns one that an ended
        worker left behind into an exclude-list entry.
    */
    void runStartupSteps();

    /** Resolves the plugin a preset names and creates its instance at 44100 Hz
        with blocks of 512 samples. onLoaded is called once, before this returns.

        The crash marker names the file whose code runs: the plugin file while
        it is examined, then the resolved plugin's file from just before the
        instance is created until unloadPlugin has released the instance. A
        plugin whose file (or, from older markers, name) is on the exclude list
        as the list file is at this moment is refused, whichever way it was
        found.
    */
    void loadPlugin (const juce::String& pluginPath, const juce::String& pluginName, bool lookUpByName,
                     std::function<void (bool success, const juce::String& error)> onLoaded);

    /** Releases the plugin instance's resources and deletes it, then removes
        the crash marker. pluginInstance is empty afterwards. Its editor, if one
        was made, must have been deleted before (PluginEditorWindow owns it).
    */
    void unloadPlugin();

    /** The crash marker that loads write from now on: the host data folder's
        usual one unless set (a worker of several side by side has its own,
        HostDataFolder::getCrashMarkerFile (int)).
    */
    void setCrashMarkerFile (const juce::File& marker);

    /** The loaded plugin, or null. */
    std::unique_ptr<juce::AudioPluginInstance> pluginInstance;

    /** Receives every log line of the loader. Called on the message thread,
        synchronously, while the loader works. Lines are dropped while empty.
    */
    std::function<void (const juce::String& line)> logCallback;

    static constexpr double sampleRate = 44100.0;
    static constexpr int blockSize = 512;

private:
    /** The crash marker, naming the plugin file whose code may run while this
        object lives: written when it is made, removed when it is destroyed. A
        crash skips the destructor, which is exactly when the marker must stay
        for the next start.
    */
    class ScopedCrashMarker final
    {
    public:
        ScopedCrashMarker (const juce::String& pluginFile, const PluginLoader& loader);
        ~ScopedCrashMarker();

    private:
        const juce::File file;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScopedCrashMarker)
    };

    void log (const juce::String& line) const;

    /** True, with the log line and the reason for onLoaded, when the entry (a
        file or a name) is on the exclude list.
    */
    bool isRefused (const juce::String& entry, juce::String& error) const;

    /** The description of the plugin that a preset names: by AudioUnit
        identifier, by name in the cache, or from its file, which is examined
        under a marker naming it (given in marker). False, with the reason in
        error, when there is none or it is excluded.
    */
    bool findPlugin (const juce::String& pluginPath, const juce::String& pluginName, bool lookUpByName,
                     std::unique_ptr<ScopedCrashMarker>& marker, juce::PluginDescription& description,
                     juce::String& error);

    /** The plugin of a file: the one a shell holds under the name, or its first. */
    bool chooseInFile (const juce::String& pluginPath, const juce::String& pluginName,
                       juce::PluginDescription& description, juce::String& error);

    /** Makes pluginInstance from the description, with marker naming the
        description's file from just before.
    */
    bool createInstance (const juce::PluginDescription& description, std::unique_ptr<ScopedCrashMarker>& marker,
                         juce::String& error);

    /** The description that a name selects among the candidates, or null; logs
        the matches and the one taken when several match equally well.
    */
    const juce::PluginDescription* chooseByName (const std::vector<juce::PluginDescription>& candidates,
                                                 const juce::String& pluginName) const;

    /** Passes the lines of the parts below to logCallback, as they are logged. */
    const std::function<void (const juce::String& line)> logToCallback{ [this] (const juce::String& line)
                                                                        { log (line); } };
    juce::AudioPluginFormatManager formatManager;
    PluginCache knownPlugins;
    ExcludeList excludeList{ logToCallback };
    PluginFileScanner scanner{ formatManager, knownPlugins, logToCallback };
    bool startupStepsDone = false;
    std::unique_ptr<ScopedCrashMarker> crashMarker;
    juce::File crashMarkerFile; // empty: the usual one, wherever the host data folder is at the time

    JUCE_DECLARE_WEAK_REFERENCEABLE (PluginLoader)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginLoader)
};
