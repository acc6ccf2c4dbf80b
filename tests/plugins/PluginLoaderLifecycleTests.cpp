#include "PluginTestSupport.h"
#include "host/HostDataFolder.h"
#include "support/Sandbox.h"

#include <gtest/gtest.h>

using plugin_test_support::LogRecorder;
using plugin_test_support::makeDescription;
using plugin_test_support::writeCacheFile;

namespace
{
juce::File markerFile()
{
    return HostDataFolder::get().getChildFile ("ThumbnailGenerator-Loading.txt");
}

/** A plugin instance that records what happens to it and to its editor. */
class RecordingInstance final : public juce::AudioPluginInstance
{
public:
    explicit RecordingInstance (juce::StringArray& eventsToRecord)
        : events (eventsToRecord)
    {
    }

    ~RecordingInstance() override
    {
        events.add ("instance deleted");
    }

    class Editor final : public juce::AudioProcessorEditor
    {
    public:
        explicit Editor (RecordingInstance& owner)
            : juce::AudioProcessorEditor (owner)
            , events (owner.events)
        {
        }

        ~Editor() override
        {
            events.add ("editor deleted");
        }

    private:
        juce::StringArray& events;
    };

    void releaseResources() override
    {
        events.add ("resources released");
    }

    const juce::String getName() const override
    {
        return "Recording";
    }
    void fillInPluginDescription (juce::PluginDescription&) const override {}
    void prepareToPlay (double, int) override {}
    using juce::AudioPluginInstance::processBlock;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override
    {
        return 0.0;
    }
    bool acceptsMidi() const override
    {
        return false;
    }
    bool producesMidi() const override
    {
        return false;
    }
    juce::AudioProcessorEditor* createEditor() override
    {
        return new Editor (*this);
    }
    bool hasEditor() const override
    {
        return true;
    }
    int getNumPrograms() override
    {
        return 1;
    }
    int getCurrentProgram() override
    {
        return 0;
    }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override
    {
        return {};
    }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

private:
    juce::StringArray& events;
};

void giveInstance (PluginLoader& loader, juce::StringArray& events)
{
    loader.pluginInstance = std::make_unique<RecordingInstance> (events);
}

/** The error that loadPlugin gave for a path, or for a name looked up in the
    cache when one is given; "loaded" on success.
*/
juce::String loadError (PluginLoader& loader, const juce::String& path, const juce::String& name = {})
{
    juce::String result;
    loader.loadPlugin (path, name, name.isNotEmpty(),
                       [&result] (bool success, const juce::String& error) { result = success ? "loaded" : error; });
    return result;
}

const juce::String excludedError ("Plugin is in exclude list (previously crashed)");
} // namespace

TEST (PluginLoaderLifecycle, StartsWithNothingLoadedAndLoadsAt44100HzInBlocksOf512)
{
    testing_support::Sandbox sandbox;
    PluginLoader loader;

    EXPECT_EQ (loader.pluginInstance, nullptr);
    EXPECT_EQ (PluginLoader::sampleRate, 44100.0);
    EXPECT_EQ (PluginLoader::blockSize, 512);
}

TEST (PluginLoaderLifecycle, StartUpWaitsForTheOwnerLogsCacheThenExcludeListAndLeavesTheCrashMarkerAlone)
{
    testing_support::Sandbox sandbox;
    writeCacheFile (
        { makeDescription ("Alpha", "VST3", "/p/Alpha.vst3", 1), makeDescription ("Beta", "VST", "/p/Beta.so", 2) });
    const auto listFile = sandbox.writeFile (".config/Kivrel/Host/Plugin-Exclude-List.txt", "/p/Old.so\n/p/Older.so\n");
    sandbox.writeFile (".config/Kivrel/Host/ThumbnailGenerator-Loading.txt", "/p/Crashed.so");

    PluginLoader loader;

    // Nothing is read before the owner asks: the lines would be lost.
    EXPECT_TRUE (markerFile().existsAsFile());
    EXPECT_EQ (listFile.loadFileAsString(), "/p/Old.so\n/p/Older.so\n");

    LogRecorder log;
    log.connect (loader);
    loader.runStartupSteps();

    EXPECT_EQ (log.lines, juce::StringArray ("Loaded plugin cache: 2 plugins",
                                             "Loaded 2 excluded plugins from: " + listFile.getFullPathName()));
    EXPECT_EQ (listFile.loadFileAsString(), "/p/Old.so\n/p/Older.so\n");
    EXPECT_EQ (markerFile().loadFileAsString(), "/p/Crashed.so") << "the marker may be another worker's";

    // Later calls do nothing, even when the files have changed.
    listFile.deleteFile();
    loader.runStartupSteps();

    EXPECT_EQ (log.lines.size(), 2);

    // The cache read at start-up stays.
    EXPECT_NE (loadError (loader, {}, "Beta"), "loaded");
    EXPECT_TRUE (log.lines.contains ("Found in cache: Beta (/p/Beta.so)"));

    // The exclude list is the file as it is at each load: another process
    // (a worker that saw a crash, Try Again) may have changed it since.
    for (const auto* path : { "/p/Old.so", "/p/Older.so" })
        EXPECT_NE (loadError (loader, path), excludedError) << path;

    sandbox.writeFile (".config/Kivrel/Host/Plugin-Exclude-List.txt", "/p/New.so\n");
    EXPECT_EQ (loadError (loader, "/p/New.so"), excludedError);
}

TEST (PluginLoaderLifecycle, StartUpWithoutALogCallbackStillReadsEverything)
{
    testing_support::Sandbox sandbox;
    writeCacheFile ({ makeDescription ("Alpha", "VST3", "/p/Alpha.vst3", 1) });
    sandbox.writeFile (".config/Kivrel/Host/Plugin-Exclude-List.txt", "/p/Alpha.vst3\n");

    PluginLoader loader;
    loader.runStartupSteps();

    // The name is found in the cache, and its file is refused as excluded.
    LogRecorder log;
    log.connect (loader);
    EXPECT_EQ (loadError (loader, {}, "Alpha"), excludedError);
    EXPECT_EQ (log.lines,
               juce::StringArray ("Looking up plugin by name in cache: Alpha", "Found in cache: Alpha (/p/Alpha.vst3)",
                                  "SKIPPED (excluded): /p/Alpha.vst3"));
}

// The crash marker around a loaded plugin's end is shown with the real test
// plugins in PluginResolutionTests; these cases give the order of the end.
TEST (PluginLoaderLifecycle, UnloadingReleasesThenDeletesTheInstance)
{
    testing_support::Sandbox sandbox;
    juce::StringArray events;
    PluginLoader loader;

    loader.unloadPlugin(); // nothing loaded: nothing happens
    EXPECT_EQ (loader.pluginInstance, nullptr);

    giveInstance (loader, events);
    loader.unloadPlugin();

    EXPECT_EQ (events, juce::StringArray ("resources released", "instance deleted"));
    EXPECT_EQ (loader.pluginInstance, nullptr);
}

TEST (PluginLoaderLifecycle, DestructionUnloadsTheInstanceAndLeavesNoMarker)
{
    testing_support::Sandbox sandbox;
    juce::StringArray events;

    {
        PluginLoader loader;
        loader.logCallback = [&] (const juce::String& line) { events.add ("log: " + line); };
        giveInstance (loader, events);
    }

    EXPECT_EQ (events, juce::StringArray ("resources released", "instance deleted"));
    EXPECT_FALSE (markerFile().exists());
}

// Tests must never touch the user's own host data: on Windows the folder comes
// from the shell, whatever the environment says, so the sandbox moves it for
// the loader itself.
TEST (PluginLoaderLifecycle, TheHostDataFolderIsTheSandboxsWhileOneLivesAndTheUsersOwnOtherwise)
{
    const auto usersOwn = HostDataFolder::get();
    EXPECT_EQ (usersOwn,
               juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Kivrel/Host"));

    {
        const testing_support::Sandbox sandbox;
        EXPECT_EQ (HostDataFolder::get(), sandbox.getHostDataFolder());
        EXPECT_TRUE (sandbox.getHostDataFolder().isAChildOf (sandbox.getHome()));
        EXPECT_EQ (markerFile().getParentDirectory(), sandbox.getHostDataFolder());
    }

    EXPECT_EQ (HostDataFolder::get(), usersOwn);
}
