// A plugin that crashes or hangs is loaded at most once, however the favorite
// reaches it: it brings down the worker that runs it (or, one that never
// returns, has its worker ended once it has not responded within its step's
// limit, RunTiming::StepLimits), and the built executable excludes its file at
// once and goes on with the run. A tool that is itself ended while a worker
// runs plugin code takes the worker with it; the next start keeps that plugin
// as a suspect, and excludes it when it happens again.
#include "BlackBoxTest.h"
#include "processing/RunTiming.h"
#include "processing/WorkerPlatform.h"
#include "processing/WorkerProtocol.h"
#include "support/FavoritesOnDisk.h"
#include "support/OtherProcesses.h"
#include "testplugins/PluginHosting.h"
#include "testplugins/ScopedPluginReport.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <csignal>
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
    juce::String oldMarker;    // a marker that the tool, ended twice while it ran, left instead of a crash
    bool hangs = false;        // the plugin never returns instead of crashing
};

void PrintTo (const CrashCase& c, std::ostream* out)
{
    *out << c.description;
}

const juce::String crashOnEditor (TEST_PLUGIN_CRASH_ON_EDITOR_PATH);
const juce::String crashOnState (TEST_PLUGIN_CRASH_ON_STATE_PATH);
const juce::String crashShell (TEST_PLUGIN_CRASH_SHELL_PATH);
const juce::String hang (TEST_PLUGIN_HANG_ON_EDITOR_PATH);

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
            memoryBlock = testing_support::makeMemoryBlockText (state);
        }

        ASSERT_TRUE (testing_support::writePresetFile (presets.getChildFile ("Crashing.kpreset"), c.presetPluginPath,
                                                       c.presetPluginName, memoryBlock));
        ASSERT_TRUE (testing_support::writePresetFile (presets.getChildFile ("Working.kpreset"), TEST_PLUGIN_VST2_PATH,
                                                       "Kivrel Test VST2"));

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

        for (const auto& path : { crashOnEditor, crashOnState, crashShell, hang })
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

TEST_P (CrashRecovery, ThePluginIsExcludedDuringTheRunAndTheToolGoesOnWithTheNextFavorite)
{
    const auto& c = GetParam();
    const ScopedPluginReport report;

    if (c.oldMarker.isNotEmpty())
    {
        ASSERT_TRUE (marker.replaceWithText (c.oldMarker));
        ASSERT_TRUE (host.getChildFile ("ThumbnailGenerator-Suspects.txt").replaceWithText (c.oldMarker + "\n"));
    }

    ASSERT_NO_FATAL_FAILURE (startApplication());
    const auto workingDone = [this] { return readImages().at ("Working") != "(none)"; };
    ASSERT_TRUE (scanThenGenerate ([&] { return countCreations (report) > 0 || workingDone() || ! app.isRunning(); }));
    // The favorites are made side by side: the working one may be recorded
    // before the crashing one has ended its worker and been excluded.
    ASSERT_TRUE (testing_support::pumpUntil (
        [&] { return workingDone() && excludeList.loadFileAsString().isNotEmpty(); },
        (int) (RunTiming::StepLimits().other.count() + 60) * 1000))
        << "the run did not make the next favorite and exclude the plugin";

    EXPECT_TRUE (app.isRunning());
    EXPECT_EQ (readImages().at ("Crashing"), "(none)");
    EXPECT_EQ (excludeList.loadFileAsString(), (c.oldMarker.isEmpty() ? c.crashingFile : c.oldMarker) + "\n");
    EXPECT_EQ (countCreations (report), c.oldMarker.isEmpty() ? 1 : 0) << "loaded again once excluded";
    EXPECT_TRUE (testing_support::pumpUntil ([this] { return ! marker.exists(); }));
    EXPECT_TRUE (testing_support::pumpUntil ([this] { return testing_support::countWorkerProcesses (host) == 0; }))
        << "a worker outlived the run";
}

INSTANTIATE_TEST_SUITE_P (EveryWayToAPlugin, CrashRecovery,
                          ::testing::Values (CrashCase{ "by path, crashing when its editor opens",
                                                        crashOnEditor,
                                                        "Kivrel Test Crash On Editor",
                                                        crashOnEditor,
                                                        "Kivrel Test Crash On Editor",
                                                        false,
                                                        {},
                                                        false },
                                             CrashCase{ "by path, crashing while its state is restored",
                                                        crashOnState,
                                                        "Kivrel Test Crash On State",
                                                        crashOnState,
                                                        "Kivrel Test Crash On State",
                                                        true,
                                                        {},
                                                        false },
                                             // The cache holds a plain VST2 plugin under its file's name.
                                             CrashCase{ "by name from the cache",
                                                        "",
                                                        "KivrelTestCrashOnEditor",
                                                        crashOnEditor,
                                                        "Kivrel Test Crash On Editor",
                                                        false,
                                                        {},
                                                        false },
                                             CrashCase{ "inside a shell file",
                                                        crashShell,
                                                        "Kivrel Crash Shell Storm",
                                                        crashShell,
                                                        "Kivrel Crash Shell Storm",
                                                        false,
                                                        {},
                                                        false },
                                             CrashCase{ "a second marker of a suspect that holds the plugin name", "",
                                                        "KivrelTestCrashOnEditor", crashOnEditor,
                                                        "Kivrel Test Crash On Editor", false, "KivrelTestCrashOnEditor",
                                                        false },
                                             // The one case that waits out the limit.
                                             CrashCase{ "by path, never returning when its editor opens",
                                                        hang,
                                                        "Kivrel Test Hang On Editor",
                                                        hang,
                                                        "Kivrel Test Hang On Editor",
                                                        false,
                                                        {},
                                                        true }),
                          [] (const ::testing::TestParamInfo<CrashCase>& caseInfo)
                          { return "Case" + std::to_string (caseInfo.index); });

namespace
{
/** The main window with one favorite of the VST3 painter, whose editor shows
    for about two seconds.
*/
class ToolAndWorkers : public BlackBoxTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (testing_support::writePresetFile (preset, painter, "Kivrel Test Painter"));
        ASSERT_TRUE (host.createDirectory());
        ASSERT_TRUE (host.getChildFile ("FXFavorites.xml")
                         .replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kvrfavorites><kvrgroup "
                                           "name=\"G\"><kvrpreset name=\"Painter\" file=\""
                                           + preset.getFullPathName() + "\"/></kvrgroup></kvrfavorites>\n"));
    }

    const juce::String painter{ TEST_PLUGIN_VST3_PATH };
    const juce::File host = sandbox.getHostDataFolder();
    const juce::File preset = sandbox.getHome().getChildFile ("Presets/FX/Painter.kpreset");
    const juce::File marker = host.getChildFile ("ThumbnailGenerator-Loading.txt");
};
} // namespace

TEST_F (ToolAndWorkers, AToolKilledWhileAWorkerShowsAnEditorTakesTheWorkerAlongAndOnlyASecondTimeExcludesThePlugin)
{
    const auto excludeList = host.getChildFile ("Plugin-Exclude-List.txt");
    const auto suspects = host.getChildFile ("ThumbnailGenerator-Suspects.txt");

    const auto killWhileThePainterRenders = [&]
    {
        ASSERT_NO_FATAL_FAILURE (startApplication());
        ASSERT_TRUE (testing_support::pumpUntil ([&] { return ! marker.exists(); }));
        ASSERT_TRUE (scanThenGenerate ([this] { return ! x11.findWindowsByTitle ("Kivrel Test Painter").empty(); }));
        ASSERT_EQ (marker.loadFileAsString(), painter);
        const auto workers = testing_support::findWorkerProcesses (host);
        ASSERT_FALSE (workers.isEmpty());

        app.kill(); // as kill -9 does
        ASSERT_TRUE (app.waitForProcessToFinish (5000));

        // The kernel ends each worker with its main process; the limit is far
        // beyond what that takes on a loaded machine.
        EXPECT_TRUE (
            testing_support::pumpUntil ([&] { return testing_support::findWorkerProcesses (host).isEmpty(); }, 30000))
            << "a worker outlived its main process: " << testing_support::describeProcesses (workers);
        EXPECT_EQ (marker.loadFileAsString(), painter) << "the marker must stay for the next start";
    };

    ASSERT_NO_FATAL_FAILURE (killWhileThePainterRenders());

    // The next start keeps the plugin as a suspect and loads it again.
    ASSERT_NO_FATAL_FAILURE (killWhileThePainterRenders());
    EXPECT_EQ (suspects.loadFileAsString(), painter + "\n");
    EXPECT_FALSE (excludeList.exists());

    // Ended twice in a row while it ran: excluded.
    ASSERT_NO_FATAL_FAILURE (startApplication());
    EXPECT_TRUE (testing_support::pumpUntil (
        [&] { return excludeList.loadFileAsString() == painter + "\n" && ! marker.exists(); }));
    EXPECT_FALSE (suspects.exists()) << "an excluded plugin is no longer a suspect";
}

TEST_F (ToolAndWorkers, AWorkerStartedWhileTheMainWindowRunsIsNotRefusedAndReportsItsThumbnail)
{
    ASSERT_NO_FATAL_FAILURE (startApplication());

    WorkerProtocol::Launch launch;
    launch.hostDataFolder = host;
    launch.channelFolder = sandbox.getHome().getChildFile ("channel");
    launch.mainProcessId = WorkerPlatform::getCurrentProcessId();
    ASSERT_TRUE (launch.channelFolder.createDirectory());

    WorkerProtocol::Job job;
    job.presetFile = preset;
    job.thumbnailFile = host.getChildFile ("Images/Favorites/Direct.jpg");

    auto commandLine = WorkerProtocol::makeCommandLine (launch);
    commandLine.insert (0, THUMBGEN_APP_PATH);
    juce::ChildProcess worker;
    ASSERT_TRUE (worker.start (commandLine, 0));
    ASSERT_TRUE (WorkerProtocol::writeJobFile (job, WorkerProtocol::getJobFile (launch.channelFolder)));
    ASSERT_TRUE (worker.waitForProcessToFinish (30000));
    const auto output = WorkerProtocol::getReportFile (launch.channelFolder).loadFileAsString();

    std::optional<WorkerProtocol::Report> outcome;

    for (const auto& line : juce::StringArray::fromLines (output))
        if (const auto report = WorkerProtocol::decode (line))
            if (report->kind == WorkerProtocol::Report::Kind::succeeded
                || report->kind == WorkerProtocol::Report::Kind::failed)
                outcome = report;

    ASSERT_TRUE (outcome.has_value()) << output;
    EXPECT_EQ (outcome->kind, WorkerProtocol::Report::Kind::succeeded) << outcome->text;
    EXPECT_EQ (outcome->text, job.thumbnailFile.getFullPathName());
    EXPECT_TRUE (job.thumbnailFile.existsAsFile());
    EXPECT_FALSE (marker.exists());
    EXPECT_TRUE (app.isRunning());
    EXPECT_EQ (x11.findWindowsByTitle (title).size(), 1u) << "the worker opened a main window";
}

TEST_F (ToolAndWorkers, APluginExcludedBecauseTheToolWasEndedIsTriedAgainFromTheExcludedPluginsWindow)
{
    // The tool was ended while the painter loaded, and it had been once before.
    ASSERT_TRUE (marker.replaceWithText (painter));
    ASSERT_TRUE (host.getChildFile ("ThumbnailGenerator-Suspects.txt").replaceWithText (painter + "\n"));
    const auto excludeList = host.getChildFile ("Plugin-Exclude-List.txt");
    const auto records = host.getChildFile ("ThumbnailGenerator-Exclusions.txt");

    ASSERT_NO_FATAL_FAILURE (startApplication());
    ASSERT_TRUE (testing_support::pumpUntil ([&] { return excludeList.loadFileAsString() == painter + "\n"; }));
    EXPECT_TRUE (records.loadFileAsString().contains (painter + "\t\tthe tool ended while it ran\t"));

    ASSERT_TRUE (clickUntil (mainWindowButton ("Excluded Plugins..."),
                             [this] { return x11.findWindowsByTitle ("Excluded Plugins").size() == 1; }));

    // Its one entry is selected: Try Again takes it off the list and out of the record.
    const auto tryAgain = excludedPluginsButton ("Try Again");
    ASSERT_TRUE (testing_support::pumpUntil (
        [&]
        {
            for (const auto excludedWindow : x11.findWindowsByTitle ("Excluded Plugins"))
                x11.clickAt (excludedWindow, tryAgain);

            // The list is written first, then the record.
            return testing_support::pumpUntil (
                [&]
                { return excludeList.loadFileAsString().isEmpty() && ! records.loadFileAsString().contains (painter); },
                2000);
        }));

    // The window stays open over the log; the main window's buttons stay free.

    // The next run loads the plugin and makes its thumbnail.
    ASSERT_TRUE (scanThenGenerate ([this] { return ! x11.findWindowsByTitle ("Kivrel Test Painter").empty(); }));
    EXPECT_TRUE (testing_support::pumpUntil (
        [this] { return host.getChildFile ("Images/Favorites/Painter.jpg").existsAsFile(); }, 30000));
    EXPECT_TRUE (excludeList.loadFileAsString().isEmpty());
}

namespace
{
/** Two favorites: first a plugin that, whenever it loads, prints half a line
    and leaves a helper process behind that holds the standard output and
    error it inherited for five minutes (as licence checkers do), then the
    painter. The helpers' process ids are written to a file of the test's.
*/
class PluginLeavingAHelper : public BlackBoxTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (host.createDirectory());
        const auto presets = sandbox.getHome().getChildFile ("Presets/FX");
        ASSERT_TRUE (testing_support::writePresetFile (presets.getChildFile ("Helper.kpreset"),
                                                       TEST_PLUGIN_HELPER_PATH, "Kivrel Test Helper"));
        ASSERT_TRUE (testing_support::writePresetFile (presets.getChildFile ("Painter.kpreset"),
                                                       TEST_PLUGIN_VST3_PATH, "Kivrel Test Painter"));
        ASSERT_TRUE (fxFile.replaceWithText (
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kvrfavorites><kvrgroup name=\"G\">"
            "<kvrpreset name=\"Helper\" file=\""
            + presets.getChildFile ("Helper.kpreset").getFullPathName()
            + "\"/><kvrpreset name=\"Painter\" file=\"" + presets.getChildFile ("Painter.kpreset").getFullPathName()
            + "\"/></kvrgroup></kvrfavorites>\n"));

        // The tool and its workers inherit it.
        ASSERT_TRUE (helperIds.deleteFile());
        setenv ("THUMBGEN_TEST_HELPER_PIDS", helperIds.getFullPathName().toRawUTF8(), 1);
        ASSERT_NO_FATAL_FAILURE (startApplication());
    }

    void TearDown() override
    {
        BlackBoxTest::TearDown();
        unsetenv ("THUMBGEN_TEST_HELPER_PIDS");

        for (const auto id : readHelperIds())
            ::kill (id, SIGKILL);
    }

    juce::Array<int> readHelperIds() const
    {
        juce::Array<int> ids;

        for (const auto& line : juce::StringArray::fromLines (helperIds.loadFileAsString()))
            if (line.getIntValue() > 0)
                ids.add (line.getIntValue());

        return ids;
    }

    bool helpersHaveEnded() const
    {
        for (const auto id : readHelperIds())
            if (testing_support::isProcessRunning (id))
                return false;

        return true;
    }

    const juce::File host = sandbox.getHostDataFolder();
    const juce::File fxFile = host.getChildFile ("FXFavorites.xml");
    const juce::File helperIds = sandbox.getHome().getChildFile ("helper-ids.txt");
};
} // namespace

TEST_F (PluginLeavingAHelper, TheRunGoesOnTheHelperEndsWithItsWorkerAndClosingTheWindowEndsTheTool)
{
    ASSERT_TRUE (scanThenGenerate ([this] { return ! readHelperIds().isEmpty(); }));

    // Both favorites are made: the helper holds up nothing.
    EXPECT_TRUE (testing_support::pumpUntil (
        [this]
        {
            const auto images = testing_support::readFavoriteImages (fxFile);
            return images.at ("Helper") != "(none)" && images.at ("Painter") != "(none)";
        },
        60000))
        << "the run did not get past the plugin that left a helper";
    EXPECT_TRUE (testing_support::pumpUntil ([this] { return helpersHaveEnded(); }))
        << "a helper outlived its worker: " << testing_support::describeProcesses (readHelperIds());

    // Asked again every five seconds, as a user clicks the close button again
    // when nothing happened: in the sanitizer build a request that came as the
    // run ended has been seen to go unanswered.
    auto ended = false;

    for (int request = 0; request < 4 && ! ended; ++request)
    {
        x11.requestClose (window);
        ended = app.waitForProcessToFinish (5000);
    }

    ASSERT_TRUE (ended) << "the tool did not end after its window was closed";
    EXPECT_EQ (app.getExitCode(), 0u);
    EXPECT_TRUE (testing_support::findWorkerProcesses (host).isEmpty());
}

TEST_F (PluginLeavingAHelper, AToolKilledWhileAPluginsHelperRunsTakesTheHelperAlong)
{
    ASSERT_TRUE (scanThenGenerate ([this] { return ! readHelperIds().isEmpty(); }));

    app.kill(); // as kill -9 does: nothing of the tool gets to end the helper
    ASSERT_TRUE (app.waitForProcessToFinish (5000));
    EXPECT_TRUE (testing_support::pumpUntil ([this] { return helpersHaveEnded(); }, 10000))
        << "a helper outlived its killed tool: " << testing_support::describeProcesses (readHelperIds());
    EXPECT_TRUE (
        testing_support::pumpUntil ([this] { return testing_support::findWorkerProcesses (host).isEmpty(); }, 10000))
        << testing_support::describeProcesses (testing_support::findWorkerProcesses (host));
}

TEST_F (PluginLeavingAHelper, StopEndsTheWorkerAndItsHelperAtOnce)
{
    ASSERT_TRUE (scanThenGenerate ([this] { return ! x11.findWindowsByTitle ("Kivrel Test Helper").empty(); }));
    ASSERT_FALSE (readHelperIds().isEmpty());

    ASSERT_TRUE (clickUntil (mainWindowButton ("Stop"),
                             [this] { return x11.findWindowsByTitle ("Kivrel Test Helper").empty(); }));
    EXPECT_TRUE (testing_support::pumpUntil ([this] { return helpersHaveEnded(); }, 5000))
        << testing_support::describeProcesses (readHelperIds());
    EXPECT_TRUE (
        testing_support::pumpUntil ([this] { return testing_support::findWorkerProcesses (host).isEmpty(); }, 5000));
    EXPECT_EQ (testing_support::readFavoriteImages (fxFile).at ("Helper"), "(none)");
}

TEST_F (ToolAndWorkers, AToolKilledWhileSeveralWorkersRunPluginCodeMakesEveryOneOfThosePluginsASuspect)
{
    // Made side by side: the painter, and a plugin whose editor stays blank,
    // so that its window stays up for seconds while it is looked at again.
    const juce::String blank{ TEST_PLUGIN_BLANK_PATH };
    const auto blankPreset = sandbox.getHome().getChildFile ("Presets/FX/Blank.kpreset");
    ASSERT_TRUE (testing_support::writePresetFile (blankPreset, blank, "Kivrel Test Blank"));
    ASSERT_TRUE (host.getChildFile ("FXFavorites.xml")
                     .replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kvrfavorites><kvrgroup "
                                       "name=\"G\"><kvrpreset name=\"Blank\" file=\""
                                       + blankPreset.getFullPathName() + "\"/><kvrpreset name=\"Painter\" file=\""
                                       + preset.getFullPathName() + "\"/></kvrgroup></kvrfavorites>\n"));

    const auto markedPlugins = [this]
    {
        juce::StringArray plugins;

        for (const auto& file :
             host.findChildFiles (juce::File::findFiles, false, "ThumbnailGenerator-Loading*.txt"))
            plugins.add (file.loadFileAsString().trim());

        plugins.sort (false);
        return plugins;
    };

    const juce::StringArray both{ blank, painter };
    auto expected = both;
    expected.sort (false);

    ASSERT_NO_FATAL_FAILURE (startApplication());
    ASSERT_TRUE (scanThenGenerate (
        [&]
        {
            return ! x11.findWindowsByTitle ("Kivrel Test Painter").empty()
                   && ! x11.findWindowsByTitle ("Kivrel Test Blank").empty();
        }))
        << "the two editors were never shown together";
    ASSERT_EQ (markedPlugins(), expected) << "each running plugin has its own crash marker";

    app.kill(); // as kill -9 does
    ASSERT_TRUE (app.waitForProcessToFinish (5000));
    ASSERT_TRUE (
        testing_support::pumpUntil ([&] { return testing_support::findWorkerProcesses (host).isEmpty(); }, 30000))
        << "a worker outlived its main process: "
        << testing_support::describeProcesses (testing_support::findWorkerProcesses (host));

    // The next start knows both: suspects, not excluded, and no marker is left.
    ASSERT_NO_FATAL_FAILURE (startApplication());
    const auto suspects = host.getChildFile ("ThumbnailGenerator-Suspects.txt");
    EXPECT_TRUE (testing_support::pumpUntil (
        [&]
        {
            auto listed = juce::StringArray::fromLines (suspects.loadFileAsString().trim());
            listed.sort (false);
            return listed == expected && markedPlugins().isEmpty();
        }))
        << suspects.loadFileAsString();
    EXPECT_FALSE (host.getChildFile ("Plugin-Exclude-List.txt").exists());
}
