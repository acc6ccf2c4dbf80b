#pragma once

#include "PluginCache.h"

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

    /** Unloads the plugin and deletes the instance; removes the crash marker. */
    ~PluginLoader();

    /** Reads the plugin cache and the exclude list, then turns a crash marker
        left by an earlier run into an exclude-list entry. Runs once; later
        calls do nothing. loadPlugin runs it first if nobody has yet.
    */
    void runStartupSteps();

    /** Resolves the plugin a preset names and creates its instance at 44100 Hz
        with blocks of 512 samples. onLoaded is called once, before this returns.

        The crash marker names the file whose code runs: the plugin file while
        it is examined, then the resolved plugin's file from just before the
        instance is created until unloadPlugin has closed the editor and
        released the instance. A
        plugin whose file (or, from older markers, name) is on the exclude list
        is refused, whichever way it was found.
    */
    void loadPlugin (const juce::String& pluginPath, const juce::String& pluginName, bool lookUpByName,
                     std::function<void (bool success, const juce::String& error)> onLoaded);

    /** Deletes the editor, then releases the plugin instance's resources and
        deletes it, then removes the crash marker. pluginInstance is empty afterwards.
    */
    void unloadPlugin();

    /** The loaded plugin, or null. */
    std::unique_ptr<juce::AudioPluginInstance> pluginInstance;

    /** The loaded plugin's editor, or null; always destroyed before pluginInstance. */
    std::unique_ptr<juce::AudioProcessorEditor> pluginEditor;

    /** Receives every log line of the loader. Called on the message thread,
        synchronously, while the loader works. Lines are dropped while empty.
    */
    std::function<void (const juce::String& line)> logCallback;

    // The operations below serve the loader itself; they are public so that
    // each can be exercised on its own.

    void loadPluginCache();
    void loadExcludeList();
    void checkForCrashedPlugin();
    bool isExcluded (const juce::String& pluginPath) const;
    void addToExcludeList (const juce::String& entry);
    void writeCrashMarker (const juce::String& text);
    void deleteCrashMarker();

    std::vector<juce::PluginDescription> scanPluginFile (const juce::String& pluginPath);
    bool findAudioUnit (const juce::String& identifier, juce::PluginDescription& description);

    const PluginCache& getKnownPlugins() const
    {
        return knownPlugins;
    }
    const juce::StringArray& getExcludedPlugins() const
    {
        return excludedPlugins;
    }
    juce::AudioPluginFormatManager& getFormatManager()
    {
        return formatManager;
    }

    static constexpr double sampleRate = 44100.0;
    static constexpr int blockSize = 512;

private:
    void log (const juce::String& line) const;

    /** The description that a name selects among the candidates, or null; logs
        the matches and the one taken when several match equally well.
    */
    const juce::PluginDescription* chooseByName (const std::vector<juce::PluginDescription>& candidates,
                                                 const juce::String& pluginName) const;

    juce::AudioPluginFormatManager formatManager;
    PluginCache knownPlugins;
    juce::StringArray excludedPlugins;
    bool startupStepsDone = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PluginLoader)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginLoader)
};
