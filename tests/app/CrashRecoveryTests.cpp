// A plugin that brings the tool down is loaded at most once, however the
// favorite reaches it: the built executable crashes on it (or, on one that
// never returns, ends itself once the plugin has not responded for
// RunTiming::pluginResponseLimitSeconds), and the next start excludes its
// file, skips it and completes the run.
#include "BlackBoxTest.h"
#include "processing/RunTiming.h"
#include "support/FavoriteImages.h"
#include "testplugins/PluginHosting.h"
#include "testplugins/ScopedPluginReport.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
struct CrashCase
{
    const char* description;
    juce::String presetPluginPath; // as the preset names it; empty: by name from the cache
    juce::String presetPluginName;
    juce::String crashingFile; // what the crash marker and the exclude list must name
    juce::String reportedName; // the plugin's own name in the plugin report
    bool withState = false;    // the preset carries a state for the plugin to restore
    juce::String oldMarker;    // a marker left by an earlier version instead of a crash
    bool hangs = false;        // the plugin never returns instead of crashing
};

void PrintTo (const CrashCase& c, std::ostream* out)
{
    *out << c.description;
}

const juce::String crashOnEditor (TEST_PLUGIN_CRASH_ON_EDITOR_PATH);
const juce::String crashOnState (TEST_PLUGIN_CRASH_ON_STATE_PATH);
const juce::String crashShell (TEST_PLUGIN_CRASH_SHELL_PATH);
const juce::String hang (TEST_PLUGIN_HANG_PATH);

class CrashRecovery : public BlackBoxTest, public ::testing::WithParamInterface<CrashCase>
{
protected:
    /** The favorites: the crashing one first, then one that works. */
    void SetUp() override
    {
        const auto& c = GetParam();
        const auto presets = sandbox.getHome().getChildFile ("Presets/FX");
        ASSERT_TRUE (presets.createDirectory());
        ASSERT_TRUE (host.createDirectory());

        juce::String memoryBlock;

        if (c.withState)
        {
            // The plugin's own state, in the form a VST2 host keeps it.
            juce::VSTPluginFormat vst;
            auto instance = plugin_hosting::createFirstInstance (vst, c.crashingFile);
            ASSERT_NE (instance, nullptr);
            juce::MemoryBlock state;
            instance->getStateInformation (state);
            memoryBlock = "VC2!." + state.toBase64Encoding();
        }

        ASSERT_TRUE (writePreset (presets.getChildFile ("Crashing.kpreset"), c.presetPluginPath, c.presetPluginName,
                                  memoryBlock));
        ASSERT_TRUE (writePreset (presets.getChildFile ("Working.kpreset"), TEST_PLUGIN_VST2_PATH, "Kivrel Test VST2"));

        const auto written = fxFile.replaceWithText (
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<kvrfavorites>\r\n  <kvrgroup name=\"G\">\r\n"
            "    <kvrpreset name=\"Crashing\" file=\""
            + presets.getChildFile ("Crashing.kpreset").getFullPathName()
            + "\"/>\r\n    <kvrpreset name=\"Working\" file=\""
            + presets.getChildFile ("Working.kpreset").getFullPathName()
            + "\"/>\r\n  </kvrgroup>\r\n</kvrfavorites>\r\n");
        ASSERT_TRUE (written);
        ASSERT_TRUE (host.getChildFile ("InstFavorites.xml")
                         .replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<kvrfavorites/>\r\n"));

        // The cache knows the crashing plugins, so that they can be found by name.
        juce::VSTPluginFormat vst;
        juce::KnownPluginList cache;

        for (const auto& path : { crashOnEditor, crashOnState, crashShell })
            for (const auto& description : plugin_hosting::findTypes (vst, path))
                cache.addType (description);

        ASSERT_TRUE (cache.createXml()->writeTo (host.getChildFile ("scannedplugins.xml")));
    }

    /** name attribute -> image attribute ("(none)" without one) of the effect favorites. */
    std::map<juce::String, juce::String> readImages() const
    {
        return testing_support::readFavoriteImages (fxFile);
    }

    int countCreations (const ScopedPluginReport& report) const
    {
        auto count = 0;

        for (const auto& line : report.readLines())
            if (line.startsWith ("created " + GetParam().reportedName + " marker="))
                ++count;

        return count;
    }

    const juce::File host = sandbox.getHostDataFolder();
    const juce::File fxFile = host.getChildFile ("FXFavorites.xml");
    const juce::File marker = host.getChildFile ("ThumbnailGenerator-Loading.txt");
    const juce::File excludeList = host.getChildFile ("Plugin-Exclude-List.txt");
};
} // namespace

TEST_P (CrashRecovery, TheNextStartExcludesThePluginsFileAndTheRunCompletesWithoutLoadingIt)
{
    const auto& c = GetParam();
    const ScopedPluginReport report;
    auto creationsBefore = 0;

    if (c.hangs)
    {
        // Its standard error is read once it has ended: the watchdog's line is its last.
        ASSERT_NO_FATAL_FAILURE (startApplication (juce::ChildProcess::wantStdErr));
        ASSERT_TRUE (scanThenGenerate ([&] { return countCreations (report) > 0; })) << "the plugin was not loaded";
        ASSERT_TRUE (testing_support::pumpUntil ([this] { return ! app.isRunning(); },
                                                 (RunTiming::pluginResponseLimitSeconds + 30) * 1000))
            << "the tool did not end while the plugin hung";

        EXPECT_EQ (app.getExitCode(), (juce::uint32) EXIT_FAILURE);
        juce::StringArray errorLines;
        errorLines.addLines (app.readAllProcessOutput().trim()); // JUCE's own lines of loading come first
        EXPECT_EQ (errorLines[errorLines.size() - 1],
                   "ERROR: Kivrel Test Hang (" + hang + ") did not respond for "
                       + juce::String (RunTiming::pluginResponseLimitSeconds)
                       + " seconds while loading; ending so that the next start excludes it");
        EXPECT_EQ (marker.loadFileAsString(), c.crashingFile);
        EXPECT_EQ (readImages().at ("Working"), "(none)");
        creationsBefore = countCreations (report);
    }
    else if (c.oldMarker.isEmpty())
    {
        ASSERT_NO_FATAL_FAILURE (startApplication());
        ASSERT_TRUE (scanThenGenerate ([this] { return ! app.isRunning(); })) << "the plugin did not crash the tool";
        EXPECT_EQ (marker.loadFileAsString(), c.crashingFile);
        EXPECT_EQ (readImages().at ("Working"), "(none)");
        creationsBefore = countCreations (report);
        EXPECT_GE (creationsBefore, 1);
    }
    else
    {
        ASSERT_TRUE (marker.replaceWithText (c.oldMarker));
    }

    ASSERT_NO_FATAL_FAILURE (startApplication());
    const auto workingDone = [this] { return readImages().at ("Working") != "(none)"; };
    ASSERT_TRUE (scanThenGenerate ([&] { return workingDone() || ! app.isRunning(); }));
    ASSERT_TRUE (testing_support::pumpUntil (workingDone, 60000)) << "the run did not complete";

    EXPECT_TRUE (app.isRunning());
    EXPECT_EQ (readImages().at ("Crashing"), "(none)");
    EXPECT_EQ (excludeList.loadFileAsString(), (c.oldMarker.isEmpty() ? c.crashingFile : c.oldMarker) + "\n");
    EXPECT_EQ (countCreations (report), creationsBefore) << "the excluded plugin was loaded again";
    EXPECT_TRUE (testing_support::pumpUntil ([this] { return ! marker.exists(); }));
}

INSTANTIATE_TEST_SUITE_P (
    EveryWayToAPlugin, CrashRecovery,
    ::testing::Values (CrashCase{ "by path, crashing when its editor opens", crashOnEditor,
                                  "Kivrel Test Crash On Editor", crashOnEditor, "Kivrel Test Crash On Editor" },
                       CrashCase{ "by path, crashing while its state is restored", crashOnState,
                                  "Kivrel Test Crash On State", crashOnState, "Kivrel Test Crash On State", true },
                       // The cache holds a plain VST2 plugin under its file's name.
                       CrashCase{ "by name from the cache", "", "KivrelTestCrashOnEditor", crashOnEditor,
                                  "Kivrel Test Crash On Editor" },
                       CrashCase{ "inside a shell file", crashShell, "Kivrel Crash Shell Storm", crashShell,
                                  "Kivrel Crash Shell Storm" },
                       CrashCase{ "an old marker that holds the plugin name", "", "KivrelTestCrashOnEditor",
                                  crashOnEditor, "Kivrel Test Crash On Editor", false, "KivrelTestCrashOnEditor" },
                       // The one case that waits out the limit.
                       CrashCase{ "by path, never returning while it loads",
                                  hang,
                                  "Kivrel Test Hang",
                                  hang,
                                  "Kivrel Test Hang",
                                  false,
                                  {},
                                  true }),
    [] (const ::testing::TestParamInfo<CrashCase>& info) { return "Case" + std::to_string (info.index); });
