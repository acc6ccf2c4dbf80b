// Resolving and loading the real test plugins through the loader: every way
// out of a load with its log lines, the crash marker around the plugin's code,
// and instances prepared at 44100 Hz with blocks of 512 samples.

#include "ResolutionTestSupport.h"
#include "support/Sandbox.h"
#include "testplugins/ScopedPluginReport.h"

#include <gtest/gtest.h>

#include <functional>

using plugin_test_support::makeDescription;
using plugin_test_support::writeCacheFile;
using resolution_test_support::load;
using resolution_test_support::MarkedLog;
using resolution_test_support::markerFile;
using resolution_test_support::noMarker;
using resolution_test_support::readMarker;

namespace
{
const juce::String vst3Path (TEST_PLUGIN_VST3_PATH);
const juce::String vst2Path (TEST_PLUGIN_VST2_PATH);
const juce::String shellPath (TEST_PLUGIN_SHELL_PATH);
const juce::String noEditorPath (TEST_PLUGIN_NO_EDITOR_PATH);

struct LoadCase
{
    juce::String path, name;
    bool lookUpByName;
    juce::StringArray lines;
    juce::String expected; // the instance's name on success, the callback's error text on failure
    juce::String marker;   // the crash marker's text while the plugin's code can run, or noMarker
};

/** The crash marker expected at each logged line: the case's marker from the
    moment plugin code can run (the scan of a file, or the creation of the
    instance), otherwise what was there before the load.
*/
juce::StringArray expectedMarkers (const LoadCase& c, const juce::String& before)
{
    auto codeRuns = ! c.path.startsWith ("AudioUnit:") && ! (c.lookUpByName && c.name.isNotEmpty());
    juce::StringArray markers;

    for (const auto& line : c.lines)
    {
        codeRuns = codeRuns || line.startsWith ("Loading: ");
        markers.add (codeRuns && ! line.startsWith ("SKIPPED") ? c.marker : before);
    }

    return markers;
}

juce::String describeCase (const LoadCase& c)
{
    return "path '" + c.path + "', name '" + c.name + "', by name " + (c.lookUpByName ? "yes" : "no");
}

juce::StringArray shellListing()
{
    return { "Found 3 plugins in shell:", "  - Kivrel Shell Alpha (Kivrel Test Labs)",
             "  - Kivrel Shell Beta (Kivrel Test Labs)", "  - Kivrel Shell Gamma (Kivrel Test Labs)" };
}

juce::StringArray concat (juce::StringArray first, const juce::StringArray& second)
{
    first.addArray (second);
    return first;
}

/** The report lines written since the given count. */
juce::StringArray reportSince (const ScopedPluginReport& report, int count)
{
    auto lines = report.readLines();
    lines.removeRange (0, count);
    return lines;
}

/** Loads the case into a fresh loader whose host data folder holds what setUp wrote, and
    checks the outcome, the log with the crash marker at every line, and what the plugins saw.
*/
void checkSuccessfulLoad (const LoadCase& c, const std::function<void()>& setUp)
{
    SCOPED_TRACE (describeCase (c));
    const testing_support::Sandbox sandbox;
    const ScopedPluginReport report;
    setUp();
    const auto reportedBefore = report.readLines().size();

    PluginLoader loader;
    MarkedLog log;
    log.connect (loader);
    loader.runStartupSteps();
    log.clear();

    const auto outcome = load (loader, c.path, c.name, c.lookUpByName);

    EXPECT_EQ (outcome.calls, 1);
    EXPECT_TRUE (outcome.success);
    EXPECT_EQ (outcome.error, juce::String());
    EXPECT_EQ (log.lines, c.lines);
    EXPECT_EQ (log.markers, expectedMarkers (c, noMarker));

    // The plugin's code can run as long as the instance lives: the marker stays.
    EXPECT_EQ (readMarker(), c.marker);

    ASSERT_NE (loader.pluginInstance, nullptr);
    EXPECT_EQ (loader.pluginInstance->getName(), c.expected);
    EXPECT_EQ (loader.pluginInstance->getSampleRate(), 44100.0);
    EXPECT_EQ (loader.pluginInstance->getBlockSize(), 512);

    // Every instance made and closed, while scanning or for keeps, saw the
    // marker; the one kept was prepared once, at the end.
    const auto seen = reportSince (report, reportedBefore);
    EXPECT_TRUE (seen.contains ("created " + c.expected + " marker=" + c.marker)) << seen.joinIntoString ("\n");

    auto preparations = 0;

    for (const auto& line : seen)
    {
        if (line.startsWith ("created ") || line.startsWith ("closed "))
        {
            EXPECT_TRUE (line.endsWith (" marker=" + c.marker)) << line;
        }

        if (line.startsWith ("prepare "))
            ++preparations;
    }

    EXPECT_EQ (preparations, 1) << seen.joinIntoString ("\n");
    ASSERT_FALSE (seen.isEmpty());
    EXPECT_EQ (seen.strings.getLast(), "prepare " + c.expected + " rate=44100 block=512");

    // The instance ends under the marker; once it is released, the marker goes.
    loader.unloadPlugin();
    EXPECT_EQ (reportSince (report, reportedBefore + seen.size()),
               juce::StringArray ("closed " + c.expected + " marker=" + c.marker));
    EXPECT_EQ (readMarker(), noMarker);
}
} // namespace

TEST (PluginResolution, ScanningTheFileLoadsItsPluginOrTheShellPluginThatMatchesTheName)
{
    const std::vector<LoadCase> cases{
        { vst3Path,
          "Kivrel Test Painter",
          false,
          { "Scanning plugin file: " + vst3Path, "Found plugin: Kivrel Test Painter",
            "Matched plugin: Kivrel Test Painter", "Loading: Kivrel Test Painter by Kivrel Test Labs",
            "Plugin loaded successfully: Kivrel Test Painter" },
          "Kivrel Test Painter",
          vst3Path },
        // One plugin in the file: it is taken whatever the name, without a warning.
        { vst2Path,
          "A Different Plugin",
          false,
          { "Scanning plugin file: " + vst2Path, "Found plugin: KivrelTestVST2",
            "Loading: KivrelTestVST2 by Kivrel Test Labs", "Plugin loaded successfully: Kivrel Test VST2" },
          "Kivrel Test VST2",
          vst2Path },
        { shellPath, "kivrel shell beta", false,
          concat (concat ({ "Scanning plugin file: " + shellPath }, shellListing()),
                  { "Matched plugin: Kivrel Shell Beta", "Loading: Kivrel Shell Beta by Kivrel Test Labs",
                    "Plugin loaded successfully: Kivrel Shell Beta" }),
          "Kivrel Shell Beta", shellPath },
        { shellPath, "Kivrel Shell Delta", false,
          concat (concat ({ "Scanning plugin file: " + shellPath }, shellListing()),
                  { "WARNING: Could not match plugin name 'Kivrel Shell Delta', using first: Kivrel Shell Alpha",
                    "Loading: Kivrel Shell Alpha by Kivrel Test Labs",
                    "Plugin loaded successfully: Kivrel Shell Alpha" }),
          "Kivrel Shell Alpha", shellPath },
        // No name to look up: the file is scanned and its first plugin taken, without a warning.
        { shellPath, "", true,
          concat (
              concat ({ "Scanning plugin file: " + shellPath }, shellListing()),
              { "Loading: Kivrel Shell Alpha by Kivrel Test Labs", "Plugin loaded successfully: Kivrel Shell Alpha" }),
          "Kivrel Shell Alpha", shellPath },
    };

    for (const auto& c : cases)
        checkSuccessfulLoad (c, [] {});
}

// However the loader lets a plugin go, its instance closes under the marker,
// which holds the plugin file's path byte for byte, and the marker goes after it.
TEST (PluginResolution, TheMarkerHoldsTheExactPathUntilThePluginHasClosedHoweverTheLoaderEnds)
{
    const testing_support::Sandbox sandbox;
    const ScopedPluginReport report;
    const auto copy = sandbox.getHome().getChildFile ("plugins").getChildFile (
        plugin_test_support::utf8 ("Ünïcode Synth") + juce::File (vst2Path).getFileExtension());
    ASSERT_TRUE (copy.getParentDirectory().createDirectory());
    ASSERT_TRUE (juce::File (vst2Path).copyFileTo (copy));
    const auto path = copy.getFullPathName();

    for (const auto byDestruction : { false, true })
    {
        SCOPED_TRACE (byDestruction ? "the loader is destroyed" : "the plugin is unloaded");
        auto loader = std::make_unique<PluginLoader>();
        ASSERT_TRUE (load (*loader, path, {}, false).success);
        EXPECT_EQ (testing_support::readBytes (markerFile()),
                   juce::MemoryBlock (path.toRawUTF8(), path.getNumBytesAsUTF8()));

        const auto reportedBefore = report.readLines().size();

        if (byDestruction)
        {
            loader.reset();
        }
        else
        {
            loader->unloadPlugin();
            loader->unloadPlugin(); // nothing left to let go
        }

        EXPECT_EQ (reportSince (report, reportedBefore), juce::StringArray ("closed Kivrel Test VST2 marker=" + path));
        EXPECT_FALSE (markerFile().exists());
        EXPECT_EQ (sandbox.getHostDataFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    }
}

TEST (PluginResolution, ALookupByNameTakesTheCachedPluginWithAnEqualNameBeforeAnEarlierContainingOne)
{
    // In cache order: the no-editor plugin under a name that contains the wanted one,
    // then the plugins that the formats report for the VST2 and shell files.
    const auto writeCache = []
    {
        juce::VSTPluginFormat vst;
        auto legacy = plugin_hosting::findTypes (vst, noEditorPath).at (0);
        legacy.name = "KivrelTestVST2 Legacy";

        std::vector<juce::PluginDescription> cache{ legacy, plugin_hosting::findTypes (vst, vst2Path).at (0) };

        for (const auto& description : plugin_hosting::findTypes (vst, shellPath))
            cache.push_back (description);

        writeCacheFile (cache);
    };

    const std::vector<LoadCase> cases{
        // Without a path, the marker names the file found in the cache.
        { "",
          "kivreltestvst2",
          true,
          { "Looking up plugin by name in cache: kivreltestvst2", "Found in cache: KivrelTestVST2 (" + vst2Path + ")",
            "Loading: KivrelTestVST2 by Kivrel Test Labs", "Plugin loaded successfully: Kivrel Test VST2" },
          "Kivrel Test VST2",
          vst2Path },
        // A shell file named with a plugin is not scanned: its plugin comes from the cache.
        { shellPath,
          "Kivrel Shell Gamma",
          true,
          { "Looking up plugin by name in cache: Kivrel Shell Gamma",
            "Found in cache: Kivrel Shell Gamma (" + shellPath + ")", "Loading: Kivrel Shell Gamma by Kivrel Test Labs",
            "Plugin loaded successfully: Kivrel Shell Gamma" },
          "Kivrel Shell Gamma",
          shellPath },
        // By file, an unchanged cached file is not examined again.
        { vst2Path,
          "",
          false,
          { "Using cached plugin data for: " + juce::File (vst2Path).getFileName(), "Found plugin: KivrelTestVST2",
            "Loading: KivrelTestVST2 by Kivrel Test Labs", "Plugin loaded successfully: Kivrel Test VST2" },
          "Kivrel Test VST2",
          vst2Path },
    };

    for (const auto& c : cases)
        checkSuccessfulLoad (c, writeCache);
}

TEST (PluginResolution, EveryFailureUnloadsThePreviousPluginAndReportsWhyWithItsLogLines)
{
    const juce::String auIdentifier ("AudioUnit:Effects/aufx,Kvpt,Kvrl");
    const juce::String unknownAu ("AudioUnit:Effects/aufx,Nope,Nope");
    const juce::String missingName ("Kivrel Missing Plugin");

    const testing_support::Sandbox sandbox;
    const auto junkPath =
        sandbox.writeFile ("plugins/Gone" + juce::File (vst2Path).getFileExtension(), "not a plugin").getFullPathName();
    const auto missingPath = sandbox.getHome().getChildFile ("plugins/Missing.so").getFullPathName();
    const auto notFoundInCache = [&] (const juce::String& name)
    {
        return juce::StringArray ("Looking up plugin by name in cache: " + name,
                                  "ERROR: Could not find plugin '" + name + "' in cache");
    };

    const std::vector<LoadCase> cases{
        { vst2Path,
          "KivrelTestVST2",
          false,
          { "SKIPPED (excluded): " + vst2Path },
          "Plugin is in exclude list (previously crashed)",
          noMarker },
        // The AudioUnit way wins over a lookup by name, then no registered format can make it.
        { auIdentifier,
          "Kivrel AU",
          true,
          { "AudioUnit identifier detected: " + auIdentifier,
            "Looking for AU: type=aufx subtype=Kvpt manufacturer=Kvrl",
            "Found matching AU: Kivrel AU (" + auIdentifier + ")", "Loading: Kivrel AU by Maker of Kivrel AU",
            "ERROR: Failed to load plugin - No compatible plug-in format exists for this plug-in" },
          "No compatible plug-in format exists for this plug-in",
          auIdentifier },
        { unknownAu,
          "",
          false,
          { "AudioUnit identifier detected: " + unknownAu, "Looking for AU: type=aufx subtype=Nope manufacturer=Nope",
            "ERROR: Could not find AU matching identifier: " + unknownAu },
          "AudioUnit not found: " + unknownAu,
          unknownAu },
        { "", missingName, true, notFoundInCache (missingName), "Plugin not found in cache: " + missingName,
          missingName },
        // The file exists and holds a plugin, but a lookup by name never scans it.
        { noEditorPath, missingName, true, notFoundInCache (missingName), "Plugin not found in cache: " + missingName,
          noEditorPath },
        // The prefix is compared with letter case: this is a lookup by name.
        { auIdentifier.toLowerCase(), missingName, true, notFoundInCache (missingName),
          "Plugin not found in cache: " + missingName, auIdentifier.toLowerCase() },
        { "",
          "",
          false,
          { "ERROR: Empty plugin path", "ERROR: No plugins found in file" },
          "Could not find plugin at path: ",
          "" },
        { "",
          "",
          true,
          { "ERROR: Empty plugin path", "ERROR: No plugins found in file" },
          "Could not find plugin at path: ",
          "" },
        { missingPath,
          "",
          false,
          { "ERROR: Plugin file does not exist: " + missingPath, "ERROR: No plugins found in file" },
          "Could not find plugin at path: " + missingPath,
          missingPath },
        // A cached plugin whose file is no plugin: the VST format gives its reason.
        { "",
          "Kivrel Gone",
          true,
          { "Looking up plugin by name in cache: Kivrel Gone", "Found in cache: Kivrel Gone (" + junkPath + ")",
            "Loading: Kivrel Gone by Maker of Kivrel Gone",
            "ERROR: Failed to load plugin - Unable to load VST-2 plug-in file" },
          "Unable to load VST-2 plug-in file",
          junkPath },
    };

    writeCacheFile ({ makeDescription ("Kivrel AU", "AudioUnit", auIdentifier, 1),
                      makeDescription ("Kivrel Gone", "VST", junkPath, 2) });
    sandbox.writeFile (".config/Kivrel/Host/Plugin-Exclude-List.txt", vst2Path + "\n");
    const ScopedPluginReport report;

    PluginLoader loader;
    MarkedLog log;
    log.connect (loader);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (describeCase (c));

        ASSERT_TRUE (load (loader, vst3Path, "Kivrel Test Painter", false).success);
        ASSERT_NE (loader.pluginInstance, nullptr);
        ASSERT_EQ (readMarker(), vst3Path);
        const auto reportedBefore = report.readLines().size();
        log.clear();

        const auto outcome = load (loader, c.path, c.name, c.lookUpByName);

        EXPECT_EQ (outcome.calls, 1);
        EXPECT_FALSE (outcome.success);
        EXPECT_EQ (outcome.error, c.expected);
        EXPECT_EQ (log.lines, c.lines);
        EXPECT_EQ (log.markers, expectedMarkers (c, noMarker));
        EXPECT_EQ (readMarker(), noMarker);
        EXPECT_EQ (loader.pluginInstance, nullptr);
        // Only the painter loaded before ran, to close under its marker.
        EXPECT_EQ (reportSince (report, reportedBefore),
                   juce::StringArray ("closed Kivrel Test Painter marker=" + vst3Path))
            << "plugin code ran";
    }
}

#if JUCE_WINDOWS
// A Windows VST3 plugin is installed as a bundle folder (the painter's form) or
// as its bare module file, and the host records either path.
TEST (PluginResolution, AWindowsVst3BundleStandsForTheModuleInsideIt)
{
    const auto module =
        juce::File (vst3Path).getChildFile ("Contents\\x86_64-win\\Kivrel Test Painter.vst3").getFullPathName();

    checkSuccessfulLoad ({ module,
                           "Kivrel Test Painter",
                           false,
                           { "Scanning plugin file: " + module, "Found plugin: Kivrel Test Painter",
                             "Matched plugin: Kivrel Test Painter", "Loading: Kivrel Test Painter by Kivrel Test Labs",
                             "Plugin loaded successfully: Kivrel Test Painter" },
                           "Kivrel Test Painter",
                           module },
                         [] {});

    // A bundle without its module: the error names the file that is missing.
    const testing_support::Sandbox sandbox;
    const auto bundle = sandbox.getHome().getChildFile ("Empty.vst3");
    ASSERT_TRUE (bundle.getChildFile ("Contents\\x86_64-win").createDirectory());

    PluginLoader loader;
    MarkedLog log;
    log.connect (loader);
    loader.runStartupSteps();
    log.clear();

    const auto outcome = load (loader, bundle.getFullPathName(), "", false);

    EXPECT_FALSE (outcome.success);
    EXPECT_EQ (outcome.error, "Could not find plugin at path: " + bundle.getFullPathName());
    EXPECT_EQ (log.lines,
               juce::StringArray ("ERROR: Plugin file does not exist: "
                                      + bundle.getChildFile ("Contents\\x86_64-win\\Empty.vst3").getFullPathName(),
                                  "ERROR: No plugins found in file"));
    EXPECT_EQ (loader.pluginInstance, nullptr);
}
#endif

TEST (PluginResolution, AnExcludedPluginIsRefusedHoweverItIsReached)
{
    const testing_support::Sandbox sandbox;
    juce::VSTPluginFormat vst;
    std::vector<juce::PluginDescription> cache{ plugin_hosting::findTypes (vst, vst2Path).at (0) };

    for (const auto& description : plugin_hosting::findTypes (vst, shellPath))
        cache.push_back (description);

    writeCacheFile (cache);
    // A file, and a plugin name as markers of earlier versions held it.
    sandbox.writeFile (".config/Kivrel/Host/Plugin-Exclude-List.txt", vst2Path + "\nKivrel Shell Gamma\n");
    const ScopedPluginReport report;

    const std::vector<LoadCase> cases{
        { vst2Path, "", false, { "SKIPPED (excluded): " + vst2Path }, {}, noMarker },
        // By name from the cache: the file that the name leads to decides.
        { "",
          "kivreltestvst2",
          true,
          { "Looking up plugin by name in cache: kivreltestvst2", "Found in cache: KivrelTestVST2 (" + vst2Path + ")",
            "SKIPPED (excluded): " + vst2Path },
          {},
          noMarker },
        { "", "Kivrel Shell Gamma", true, { "SKIPPED (excluded): Kivrel Shell Gamma" }, {}, noMarker },
        // The choice inside a shell file.
        { shellPath,
          "kivrel shell gamma",
          false,
          concat (concat ({ "Using cached plugin data for: " + juce::File (shellPath).getFileName() }, shellListing()),
                  { "Matched plugin: Kivrel Shell Gamma", "SKIPPED (excluded): Kivrel Shell Gamma" }),
          {},
          shellPath },
    };

    PluginLoader loader;
    MarkedLog log;
    log.connect (loader);
    loader.runStartupSteps();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (describeCase (c));
        log.clear();

        const auto outcome = load (loader, c.path, c.name, c.lookUpByName);

        EXPECT_EQ (outcome.calls, 1);
        EXPECT_FALSE (outcome.success);
        EXPECT_EQ (outcome.error, "Plugin is in exclude list (previously crashed)");
        EXPECT_EQ (log.lines, c.lines);
        EXPECT_EQ (log.markers, expectedMarkers (c, noMarker));
        EXPECT_EQ (readMarker(), noMarker);
        EXPECT_EQ (loader.pluginInstance, nullptr);
    }

    EXPECT_EQ (report.readLines(), juce::StringArray()) << "an excluded plugin's code ran";
}

TEST (PluginResolution, ANameFindsThePluginItNamesOrSaysWhyNot)
{
    const struct
    {
        const char* description;
        std::vector<juce::PluginDescription> cache; // in cache order
        juce::String name;
        juce::StringArray lines; // up to the lookup's outcome
    } cases[] = {
        { "an entry without a name matches nothing",
          { makeDescription ("", "VST", "/p/Nameless.so", 1), makeDescription ("Pad", "VST", "/p/Pad.so", 2) },
          "Lead",
          { "Looking up plugin by name in cache: Lead", "ERROR: Could not find plugin 'Lead' in cache" } },
        { "two entries containing the name: both are named, the first is taken",
          { makeDescription ("Lead Synth Pro", "VST", "/p/Pro.so", 1),
            makeDescription ("Big Lead Synth", "VST", "/p/Big.so", 2), makeDescription ("", "VST", "/p/None.so", 3) },
          "lead synth",
          { "Looking up plugin by name in cache: lead synth",
            "WARNING: 2 plugins match the name 'lead synth': Lead Synth Pro (/p/Pro.so), Big Lead Synth (/p/Big.so); "
            "using the first: Lead Synth Pro",
            "Found in cache: Lead Synth Pro (/p/Pro.so)" } },
        { "an equal name wins over containing ones that stand before it",
          { makeDescription ("Lead Synth Pro", "VST", "/p/Pro.so", 1), makeDescription ("Lead", "VST", "/p/Lead.so", 2),
            makeDescription ("LEAD SYNTH", "VST", "/p/Equal.so", 3) },
          "Lead Synth",
          { "Looking up plugin by name in cache: Lead Synth", "Found in cache: LEAD SYNTH (/p/Equal.so)" } },
        { "two equal names: both are named, the first is taken",
          { makeDescription ("Lead", "VST", "/p/One.so", 1), makeDescription ("lead", "VST3", "/p/Two.vst3", 2) },
          "LEAD",
          { "Looking up plugin by name in cache: LEAD",
            "WARNING: 2 plugins match the name 'LEAD': Lead (/p/One.so), lead (/p/Two.vst3); using the first: Lead",
            "Found in cache: Lead (/p/One.so)" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        const testing_support::Sandbox sandbox;
        writeCacheFile (c.cache);

        PluginLoader loader;
        MarkedLog log;
        log.connect (loader);
        loader.runStartupSteps();
        log.clear();

        // The files do not exist, so no instance is made; the lookup is what counts here.
        load (loader, "", c.name, true);

        auto lookupLines = log.lines;

        for (int i = 0; i < lookupLines.size(); ++i)
            if (lookupLines[i].startsWith ("Loading: "))
            {
                lookupLines.removeRange (i, lookupLines.size());
                break;
            }

        EXPECT_EQ (lookupLines, c.lines);
    }
}
