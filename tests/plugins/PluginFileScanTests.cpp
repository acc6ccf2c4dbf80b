// Scanning real plugin files with the loader's formats: answers from the cache
// for unchanged files, rescans of changed ones, and the formats asked in turn.

#include "ResolutionTestSupport.h"
#include "plugins/PluginFileScanner.h"
#include "support/Sandbox.h"
#include "testplugins/PluginHosting.h"
#include "testplugins/ScopedPluginReport.h"

#include <gtest/gtest.h>

using plugin_test_support::makeDescription;
using plugin_test_support::writeCacheFile;
using resolution_test_support::cachedFor;
using resolution_test_support::MarkedLog;
using resolution_test_support::namesOf;
using resolution_test_support::RecordingFormat;

namespace
{
class PluginFileScanTest : public ::testing::Test
{
protected:
    // The scanner member exists before the formats are added here. It is built on the manager
    // itself, so formats added later, such as the recording one, are asked too.
    PluginFileScanTest()
    {
        PluginFileScanner::addFormats (formats);
    }

    /** Reads the cache file, as the loader does at start-up. */
    void startUp()
    {
        // The cache file has to be written before this call. The empty callback keeps the load's
        // own lines out of log, which the tests compare whole.
        cache.load (HostDataFolder::getPluginCacheFile(), {});
    }

    /** Appends a format after VST and VST3 that records the paths it is asked about. */
    void addRecordingFormat()
    {
        formats.addFormat (new RecordingFormat (askedByRecordingFormat));
    }

    juce::File pluginFolder() const
    {
        return sandbox.getHome().getChildFile ("plugins");
    }

    // The content cannot be loaded, so no format finds a plugin in it. Callers take the extension
    // from a real test plugin, so that the file looks like a candidate.
    juce::File writeJunkPlugin (const juce::String& fileName) const
    {
        return sandbox.writeFile ("plugins/" + fileName, "not a plugin");
    }

    // Members are built in this order and destroyed in reverse. The sandbox comes first so that
    // the host data folder is moved before the rest, and the scanner last because it is given
    // formats, cache and log.
    testing_support::Sandbox sandbox;
    ScopedPluginReport report;
    // Declared ahead of formats, whose recording format writes to it.
    juce::StringArray askedByRecordingFormat;
    MarkedLog log;
    juce::AudioPluginFormatManager formats;
    PluginCache cache;
    PluginFileScanner scanner{ formats, cache, log.callback() };
};

// A cached description counts as current only when it carries this time to the millisecond, so
// tests read it from disk instead of making one up.
juce::Time modificationTimeOf (const juce::String& path)
{
    return juce::File (path).getLastModificationTime();
}
} // namespace

TEST (PluginFileScanner, AddsTheVstFormatAndThenTheVst3Format)
{
    juce::AudioPluginFormatManager formats;
    PluginFileScanner::addFormats (formats);

    ASSERT_EQ (formats.getNumFormats(), 2);
    EXPECT_EQ (formats.getFormat (0)->getName(), "VST");
    EXPECT_EQ (formats.getFormat (1)->getName(), "VST3");
}

TEST_F (PluginFileScanTest, AnUnchangedCachedFileIsAnsweredFromTheCacheWithoutLoadingItsCode)
{
    // Made-up names that examining the file would contradict, carrying the file's current time.
    const juce::String path (TEST_PLUGIN_VST2_PATH);
    // The two ids differ, so both entries stay although the path is the same.
    auto first = makeDescription ("Made Up First", "VST", path, 11);
    auto second = makeDescription ("Made Up Second", "VST", path, 22);
    first.lastFileModTime = second.lastFileModTime = modificationTimeOf (path);
    // The unrelated entry between the two shows that the answer is picked by path and keeps the
    // cache's order.
    writeCacheFile ({ first, makeDescription ("Elsewhere", "VST", "/p/Elsewhere.so", 33), second });
    startUp();
    addRecordingFormat();

    const auto result = scanner.scan (path);

    EXPECT_EQ (log.lines,
               juce::StringArray ("Using cached plugin data for: " + juce::File (TEST_PLUGIN_VST2_PATH).getFileName()));
    EXPECT_EQ (namesOf (result), juce::StringArray ("Made Up First", "Made Up Second"));
    EXPECT_TRUE (report.readLines().isEmpty()) << "the plugin was instantiated";
    EXPECT_TRUE (askedByRecordingFormat.isEmpty());
    EXPECT_EQ (cache.getNumTypes(), 3);
}

#if JUCE_WINDOWS
// The host records a Windows VST3 bundle by the bundle's path, JUCE's scan by
// the module inside it: an entry under either path answers for the bundle.
TEST_F (PluginFileScanTest, AWindowsVst3BundleIsAnsweredByEntriesForItselfOrItsModule)
{
    const juce::String bundle (TEST_PLUGIN_VST3_PATH);
    const auto module = plugin_hosting::loadablePath (bundle);
    ASSERT_NE (module, bundle);

    for (const auto& recorded : { bundle, module })
    {
        SCOPED_TRACE (recorded);
        auto entry = makeDescription ("Made Up", "VST3", recorded, 11);
        // The time comes from the path under which the entry is recorded, so the bundle entry
        // carries the folder's time and the module entry the module's.
        entry.lastFileModTime = modificationTimeOf (recorded);
        writeCacheFile ({ entry });

        // A cache of its own for each round, so the entry of the first round cannot answer in the
        // second.
        PluginCache caseCache;
        caseCache.load (HostDataFolder::getPluginCacheFile(), {});
        MarkedLog caseLog;
        PluginFileScanner caseScanner (formats, caseCache, caseLog.callback());

        const auto result = caseScanner.scan (bundle);

        // The module is named in the log in both rounds, though the bundle is what was asked for.
        EXPECT_EQ (caseLog.lines,
                   juce::StringArray ("Using cached plugin data for: " + juce::File (module).getFileName()));
        EXPECT_EQ (namesOf (result), juce::StringArray ("Made Up"));
    }

    EXPECT_TRUE (report.readLines().isEmpty()) << "the plugin was instantiated";
}
#endif

TEST_F (PluginFileScanTest, ACachedDescriptionStaleByOneMillisecondDropsAllOfTheFilesDescriptionsAndRescans)
{
    struct StaleCase
    {
        juce::String path;
        juce::StringArray namesFound;
    };

    const std::vector<StaleCase> cases{
        { TEST_PLUGIN_SHELL_PATH, { "Kivrel Shell Alpha", "Kivrel Shell Beta", "Kivrel Shell Gamma" } },
        // A file that no longer holds any plugin leaves no description of it behind.
        { writeJunkPlugin ("Emptied" + juce::File (TEST_PLUGIN_VST2_PATH).getFileExtension()).getFullPathName(), {} },
    };

    // Belongs to neither case, so it has to outlive both rescans.
    std::vector<juce::PluginDescription> cacheEntries{ makeDescription ("Elsewhere", "VST", "/p/Elsewhere.so", 1) };

    for (const auto& c : cases)
    {
        // Only the second description of the file is stale, and only by one millisecond.
        auto current = makeDescription ("Old Current", "VST", c.path, 11);
        auto stale = makeDescription ("Old Stale", "VST", c.path, 22);
        current.lastFileModTime = modificationTimeOf (c.path);
        // One millisecond later than the file, so the entry looks newer than the file and still
        // counts as changed: the times are compared for equality, not for age.
        stale.lastFileModTime = current.lastFileModTime + juce::RelativeTime::milliseconds (1);
        cacheEntries.push_back (current);
        cacheEntries.push_back (stale);
    }

    const auto cacheFile = writeCacheFile (cacheEntries);
    const auto cacheBytes = testing_support::readBytes (cacheFile);
    startUp();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        log.clear();
        const juce::File file (c.path);

        const auto result = scanner.scan (c.path);

        EXPECT_EQ (log.lines, juce::StringArray ("Plugin file changed, rescanning: " + file.getFileName(),
                                                 "Scanning plugin file: " + c.path));
        EXPECT_EQ (namesOf (result), c.namesFound);

        // The cache now holds exactly what the scan found, each added in front of the last.
        auto newestFirst = c.namesFound;
        // Found as Alpha, Beta, Gamma, the shell's plugins end up cached as Gamma, Beta, Alpha.
        // For the emptied file both lists are empty.
        std::reverse (newestFirst.begin(), newestFirst.end());
        EXPECT_EQ (namesOf (cachedFor (cache, c.path)), newestFirst);

        // A new description without the file's current time would cause a rescan at the next call.
        for (const auto& description : cachedFor (cache, c.path))
            EXPECT_EQ (description.lastFileModTime, file.getLastModificationTime());
    }

    ASSERT_EQ (namesOf (cachedFor (cache, "/p/Elsewhere.so")), juce::StringArray ("Elsewhere"));

    // The rescanned shell is current now: the next call answers from the cache, in cache order.
    log.clear();
    // The rescans may already have created instances, so the count has to stay the same rather
    // than be zero.
    const auto instancesSoFar = report.readLines().size();
    EXPECT_EQ (namesOf (scanner.scan (TEST_PLUGIN_SHELL_PATH)),
               juce::StringArray ("Kivrel Shell Gamma", "Kivrel Shell Beta", "Kivrel Shell Alpha"));
    EXPECT_EQ (log.lines, juce::StringArray ("Using cached plugin data for: "
                                             + juce::File (TEST_PLUGIN_SHELL_PATH).getFileName()));
    EXPECT_EQ (report.readLines().size(), instancesSoFar);

    // Nothing of this reaches the host's cache file.
    EXPECT_EQ (testing_support::readBytes (cacheFile), cacheBytes);
}

TEST_F (PluginFileScanTest, APathInOtherLetterCaseIsExaminedAsANewFile)
{
    const juce::String path (TEST_PLUGIN_VST2_PATH);
    // Only recorded in the cache, not scanned, so this file need not exist.
    const auto otherCase = juce::File (path).getSiblingFile ("kivreltestvst2.so").getFullPathName();
    ASSERT_NE (otherCase, path);

    // Were the paths compared without letter case, this current description would answer.
    auto cached = makeDescription ("Made Up", "VST", otherCase, 11);
    // The time is that of the real file, so letter case is the one thing that keeps this entry
    // from answering.
    cached.lastFileModTime = modificationTimeOf (path);
    writeCacheFile ({ cached });
    startUp();

    const auto result = scanner.scan (path);

    EXPECT_EQ (log.lines, juce::StringArray ("Scanning plugin file: " + path));
    EXPECT_EQ (namesOf (result), juce::StringArray ("KivrelTestVST2"));
    // Proof that the plugin's code was loaded and the name did not come from the cache.
    EXPECT_TRUE (report.readLines().contains ("created Kivrel Test VST2 marker=(none)"));
    EXPECT_EQ (namesOf (cachedFor (cache, otherCase)), juce::StringArray ("Made Up"));
}

TEST_F (PluginFileScanTest, TheFormatsAreAskedInTurnUntilOneFindsSomething)
{
    struct FormatCase
    {
        juce::String path;
        juce::String formatName, pluginName; // empty: nothing found
    };

    // The VST3 plugin is a bundle folder, which passes the existence check too.
    const std::vector<FormatCase> cases{
        { TEST_PLUGIN_VST3_PATH, "VST3", "Kivrel Test Painter" },
        { TEST_PLUGIN_VST2_PATH, "VST", "KivrelTestVST2" },
        { writeJunkPlugin ("Junk" + juce::File (TEST_PLUGIN_VST2_PATH).getFileExtension()).getFullPathName(), {}, {} },
    };

    ASSERT_TRUE (juce::File (TEST_PLUGIN_VST3_PATH).isDirectory());
    // No cache file has been written, so the cache is empty and each path has to be examined.
    startUp();
    addRecordingFormat();

    // VST is asked first. For the VST3 path it finds nothing and VST3 answers; for the VST2 path
    // it answers at once; the junk file yields nothing to either and reaches the recording format.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        log.clear();
        askedByRecordingFormat.clear();

        const auto result = scanner.scan (c.path);

        EXPECT_EQ (log.lines, juce::StringArray ("Scanning plugin file: " + c.path));

        if (c.pluginName.isEmpty())
        {
            EXPECT_TRUE (result.empty());
            EXPECT_EQ (askedByRecordingFormat, juce::StringArray (c.path)) << "every format is asked";
            EXPECT_TRUE (cachedFor (cache, c.path).empty());
        }
        else
        {
            // front() needs an element, so the test stops here if nothing was found.
            ASSERT_EQ (result.size(), 1u);
            EXPECT_EQ (result.front().name, c.pluginName);
            EXPECT_EQ (result.front().pluginFormatName, c.formatName);
            // The path as it was passed in, because later lookups go by it.
            EXPECT_EQ (result.front().fileOrIdentifier, c.path);
            EXPECT_TRUE (askedByRecordingFormat.isEmpty()) << "asked after a format had found the plugin";
            EXPECT_EQ (namesOf (cachedFor (cache, c.path)), juce::StringArray (c.pluginName));
        }
    }
}

TEST_F (PluginFileScanTest, AnEmptyOrMissingPathIsReportedAndLeavesTheCacheAlone)
{
    // The cache will hold an entry for this path, so the error shows that an entry cannot stand in
    // for a file that is gone.
    const auto missing = pluginFolder().getChildFile ("Missing.so").getFullPathName();
    writeCacheFile ({ makeDescription ("Missing", "VST", missing, 11) });
    startUp();
    addRecordingFormat();

    const std::vector<std::pair<juce::String, juce::String>> cases{
        { "", "ERROR: Empty plugin path" },
        { missing, "ERROR: Plugin file does not exist: " + missing },
    };

    for (const auto& [path, error] : cases)
    {
        SCOPED_TRACE (path);
        log.clear();

        EXPECT_TRUE (scanner.scan (path).empty());
        // The only line: the call gives up before the one that announces a scan.
        EXPECT_EQ (log.lines, juce::StringArray (error));
    }

    // Not cleared between the cases, so this covers both.
    EXPECT_TRUE (askedByRecordingFormat.isEmpty());
    // The entry stays although its file does not exist.
    EXPECT_EQ (namesOf (cachedFor (cache, missing)), juce::StringArray ("Missing"));
}
