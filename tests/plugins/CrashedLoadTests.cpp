// A plugin that brings the process down while it loads is never loaded again:
// the crash marker that it leaves behind puts it on the exclude list (the main
// process does that for the worker that ended), which the next loader reads.

#include "ResolutionTestSupport.h"
#include "host/HostDataFolder.h"
#include "plugins/ExcludeList.h"
#include "support/Sandbox.h"
#include "testplugins/ScopedPluginReport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using resolution_test_support::excludeListFile;
using resolution_test_support::load;
using resolution_test_support::MarkedLog;
using resolution_test_support::markerFile;
using resolution_test_support::noMarker;
using resolution_test_support::readMarker;

TEST (CrashedLoad, ThePluginThatKilledTheLoadIsExcludedByTheNextLoaderAndRefused)
{
    const testing_support::Sandbox sandbox;
    const ScopedPluginReport report;
    const juce::String crasherPath (TEST_PLUGIN_CRASHER_PATH);

    // The child shares the sandbox and the report file. It never returns into the test
    // runner: were the load to come back, the child would end with a plain exit.
    const auto child = fork();
    ASSERT_GE (child, 0);

    if (child == 0)
    {
        PluginLoader loader;
        loader.loadPlugin (crasherPath, "Kivrel Test Crasher", false, nullptr);
        _exit (0);
    }

    int status = 0;
    ASSERT_EQ (waitpid (child, &status, 0), child);
    ASSERT_TRUE (WIFSIGNALED (status)) << "the child ended normally with code " << WEXITSTATUS (status);
    EXPECT_EQ (WTERMSIG (status), SIGSEGV);

    EXPECT_EQ (report.readLines(), juce::StringArray ("created Kivrel Test Crasher marker=" + crasherPath));
    // Without the marker, the next loader would load the crasher into this process.
    ASSERT_EQ (testing_support::readBytes (markerFile()).toString(), crasherPath);

    // Found at start-up, the marker tells of a tool that was ended while the
    // plugin ran; it is as it would be the second time in a row.
    ASSERT_TRUE (HostDataFolder::getCrashSuspectsFile().replaceWithText (crasherPath + "\n"));
    juce::StringArray listLines;
    ExcludeList list ([&listLines] (const juce::String& line) { listLines.add (line); });
    list.load();
    list.addCrashedPlugins();
    EXPECT_EQ (listLines, juce::StringArray ("Detected crashed plugin from previous session: " + crasherPath,
                                             "Added to exclude list: " + crasherPath));

    PluginLoader nextLoader;
    MarkedLog log;
    log.connect (nextLoader);

    const auto outcome = load (nextLoader, crasherPath, "Kivrel Test Crasher", false);

    EXPECT_EQ (log.lines, juce::StringArray ("Loaded 1 excluded plugins from: " + excludeListFile().getFullPathName(),
                                             "SKIPPED (excluded): " + crasherPath));
    EXPECT_EQ (log.markers.strings.getLast(), noMarker);
    EXPECT_EQ (testing_support::readBytes (excludeListFile()).toString(), crasherPath + "\n");
    EXPECT_EQ (outcome.calls, 1);
    EXPECT_FALSE (outcome.success);
    EXPECT_EQ (outcome.error, "Plugin is in exclude list (previously crashed)");
    EXPECT_EQ (nextLoader.pluginInstance, nullptr);
    EXPECT_EQ (readMarker(), noMarker);
    EXPECT_EQ (report.readLines().size(), 1) << "the crasher was loaded again";
}
