// "Generate Thumbnails" and "Stop" in a running main component, with the real
// queue, real test plugins and the message loop running.
#include "processing/RunTiming.h"
#include "support/Controls.h"
#include "support/MessageLoop.h"
#include "support/OtherProcesses.h"
#include "support/PresetFiles.h"
#include "support/Sandbox.h"
#include "support/SmallFileSystem.h"
#include "support/ThumbnailPixels.h"
#include "ui/MainComponent.h"
#include "vst2/Vst2Pictures.h"

#include <gtest/gtest.h>

namespace
{
// Drives the scan, generate, stop, results and exclusion controls of a main component whose files
// lie in a sandboxed home folder, pumping the message loop until a status, log line, file or
// window shows the awaited state. The usual path is writePreset for the preset files, then
// scanFavorites, which writes the favorites document, builds the component and waits for its scan,
// then a click on generate and a wait on the status label. Tests share the fixture's component and
// its controls, and the controls are usable after makeComponent has filled them. Files that the
// component reads at its start must be written before that call.
class GenerationControlsTest : public ::testing::Test
{
protected:
    /** Writes a preset naming a plugin and returns its path. */
    juce::String writePreset (const juce::String& name, const juce::String& pluginPath)
    {
        // The name serves as file name and preset name. The tests meet it again in the status, in
        // log lines and in the thumbnail's file name, so a preset called "First" ends as
        // "First.jpg".
        const auto file = sandbox.getHome().getChildFile ("Presets/FX/" + name + ".kpreset");
        // A non-fatal check, because the fatal ASSERT macros return without a value and do not
        // compile in a method that returns a string.
        EXPECT_TRUE (testing_support::writePresetFile (file, pluginPath, name));
        return file.getFullPathName();
    }

    /** Writes the effect favorites, creates the component and scans. */
    void scanFavorites (const juce::StringArray& presetFiles)
    {
        // The entries carry a file attribute and no image attribute, so the scan lists them as
        // needing a thumbnail. Their order here is the order of the run.
        juce::XmlElement root ("favorites");
        auto* group = root.createNewChildElement ("kvrgroup");

        for (const auto& file : presetFiles)
            group->createNewChildElement ("kvrpreset")->setAttribute ("file", file);

        // The document has to be on disk before the scan is triggered, and its folder before the
        // document.
        sandbox.getHostDataFolder().createDirectory();
        root.writeTo (sandbox.getHostDataFolder().getChildFile ("FXFavorites.xml"));

        makeComponent();
        controls.scan->triggerClick();
        // Generate becomes enabled once a scan has listed something. With nothing to list this
        // wait would time out, so a test of an empty scan has to call makeComponent and trigger
        // the scan itself.
        ASSERT_TRUE (testing_support::pumpUntil ([this] { return controls.generate->isEnabled(); }));
    }

    /** Creates the component, in a window that is never shown (there the
        progress bar tells its value), and finds its controls.
    */
    void makeComponent()
    {
        ASSERT_TRUE (testing_support::makeMainComponentOnDesktop (component, controls));
        // Checked once here so that getProgress can fall back to -1 without hiding a bar that
        // tells no value.
        ASSERT_TRUE (testing_support::getProgressValue (*controls.progress).has_value());
    }

    /** Whether a run is going on: Escape stops one, and is left to others when there is none. */
    bool escapeStopsARun()
    {
        // This is not a pure query: a result of true means that the key press has just stopped the
        // run. Call it where the run should already be over.
        return component->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    }

    /** The progress bar's value; -1 where it tells none (makeComponent checks that it does). */
    double getProgress() const
    {
        // The fallback lies outside the bar's range of 0 to 1, so it cannot be taken for real
        // progress.
        return testing_support::getProgressValue (*controls.progress).value_or (-1.0);
    }

    // Looks for a log line whose whole text, after its bracketed prefix, equals the given text. A
    // line that merely contains the text does not count.
    bool logHasLine (const juce::String& text) const
    {
        // The cut is made at the first "] ", so brackets later in the message stay part of the
        // compared text. A line without that mark gives an empty string.
        for (const auto& line : juce::StringArray::fromLines (controls.log->getText()))
            if (line.fromFirstOccurrenceOf ("] ", false, false) == text)
                return true;

        return false;
    }

    // Declared before the component and so destroyed after it: the component is gone before the
    // sandbox it works in is taken down.
    testing_support::Sandbox sandbox;
    std::unique_ptr<MainComponent> component;
    testing_support::MainWindowControls controls;
};
} // namespace

TEST_F (GenerationControlsTest, ARunOfThreeWithOneFailureEndsWithTheCountsInTheStatusAndLog)
{
    // The failing favorite stands in the middle, so the third one also shows that a run goes on
    // after a failure.
    scanFavorites ({ writePreset ("First", TEST_PLUGIN_VST2_PATH), writePreset ("Gone", "/nowhere/Gone.so"),
                     writePreset ("Third", TEST_PLUGIN_VST2_PATH) });

    std::vector<double> progressSeen;
    controls.generate->triggerClick();

    // The condition doubles as a sampler. At each poll it keeps the progress value if it differs
    // from the last one kept, which leaves the sequence of changes, such as 0, 1/3 and so on.
    ASSERT_TRUE (testing_support::pumpUntil (
        [&]
        {
            if (progressSeen.empty() || progressSeen.back() != getProgress())
                progressSeen.push_back (getProgress());

            return controls.status->getText().startsWith ("Complete!");
        },
        60000));

    EXPECT_EQ (controls.status->getText(), "Complete! Success: 2, Failed: 1");
    EXPECT_EQ (getProgress(), 1.0);
    EXPECT_TRUE (controls.scan->isEnabled());
    // A completed run uses up the list, so generate stays disabled until another scan. A stopped
    // run differs and leaves it enabled.
    EXPECT_FALSE (controls.generate->isEnabled());
    EXPECT_FALSE (controls.stop->isEnabled());
    // The count still tells what the scan found, although two of the three now have thumbnails.
    EXPECT_EQ (controls.count->getText(), "Presets needing thumbnails: 3");

    ASSERT_GE (progressSeen.size(), 2u);
    EXPECT_EQ (progressSeen[0], 0.0);
    // With three favorites the first report is 1 of 3, or 0.333, and not 0 of 3.
    EXPECT_DOUBLE_EQ (progressSeen[1], 1.0 / 3.0) << "the first report counts from 1";

    const auto log = controls.log->getText();
    const auto start = log.indexOf ("=== Starting thumbnail generation ===");
    const auto complete = log.indexOf ("=== Processing Complete ===");
    EXPECT_GE (start, 0);
    EXPECT_GT (complete, start);
    // Just the asterisks are wildcards here and they stand for the prefix inside the brackets. The
    // pattern ends after the failure count, so that line must also be the last one in the log.
    EXPECT_TRUE (log.fromFirstOccurrenceOf ("=== Processing Complete ===", false, false)
                     .matchesWildcard ("\n[*] Successful: 2\n[*] Failed: 1\n", false));
    EXPECT_TRUE (logHasLine ("FAILED: Gone - Plugin file not found: /nowhere/Gone.so"));

    const auto thumbnail = sandbox.getHostDataFolder().getChildFile ("Images/Favorites/First.jpg");
    EXPECT_TRUE (logHasLine ("SUCCESS: First -> " + thumbnail.getFullPathName()));
    EXPECT_TRUE (thumbnail.existsAsFile());
}

TEST_F (GenerationControlsTest, StopEnablesScanAndGenerateAgainAndGenerateStartsOverFromTheFirstEntry)
{
    // The plugin with a real editor comes first, so that the stop falls into entry 1 of 2 and the
    // second entry is not reached.
    scanFavorites ({ writePreset ("Painter", TEST_PLUGIN_VST3_PATH), writePreset ("Gone", "/nowhere/Gone.so") });

    controls.generate->triggerClick();
    ASSERT_TRUE (
        testing_support::pumpUntil ([this] { return controls.status->getText() == "Processing: Painter (1/2)"; }));
    EXPECT_FALSE (controls.scan->isEnabled());
    EXPECT_FALSE (controls.generate->isEnabled());
    EXPECT_TRUE (controls.stop->isEnabled());
    // Taken while the first entry is processed, to check below that stopping leaves the bar where
    // it was instead of clearing or filling it.
    const auto progressAtStop = getProgress();

    controls.stop->triggerClick();
    ASSERT_TRUE (testing_support::pumpUntil ([this] { return controls.status->getText() == "Stopped"; }));

    EXPECT_TRUE (controls.scan->isEnabled());
    EXPECT_TRUE (controls.generate->isEnabled());
    EXPECT_FALSE (controls.stop->isEnabled());
    EXPECT_EQ (getProgress(), progressAtStop);
    EXPECT_TRUE (logHasLine ("Processing stopped by user"));
    // The window may outlive the "Stopped" status for a moment, so its going is waited for and not
    // checked at once.
    EXPECT_TRUE (testing_support::pumpUntil ([] { return ! testing_support::isWindowShown ("Painter"); }));
    EXPECT_FALSE (escapeStopsARun()) << "the run is over";

    // Nothing was made before the stop, so the new run has both entries again and its status must
    // once more say 1/2. Had the run resumed after the stopped entry, this text would not appear.
    controls.generate->triggerClick();
    ASSERT_TRUE (
        testing_support::pumpUntil ([this] { return controls.status->getText() == "Processing: Painter (1/2)"; }));
    controls.stop->triggerClick();
    ASSERT_TRUE (testing_support::pumpUntil ([this] { return controls.status->getText() == "Stopped"; }));
}

TEST_F (GenerationControlsTest, GenerateAfterAScanThatListedNothingDoesNothing)
{
    // The only favorite already has its thumbnail.
    const auto image = sandbox.writeFile (".config/Kivrel/Host/Images/Favorites/Only.jpg", "jpeg");
    // The image attribute names a file that exists, which is enough for the scan to leave this
    // favorite out. The file's content is not a real JPEG, so existence is what counts here.
    sandbox.writeFile (".config/Kivrel/Host/FXFavorites.xml",
                       "<favorites><kvrgroup><kvrpreset file=\"" + writePreset ("Only", TEST_PLUGIN_VST2_PATH)
                           + "\" image=\"" + image.getFullPathName() + "\"/></kvrgroup></favorites>");
    makeComponent();
    controls.scan->triggerClick();
    // Generate stays disabled after this scan, so the status text is the sign that it has ended.
    ASSERT_TRUE (testing_support::pumpUntil ([this] { return controls.status->getText() == "Scan complete"; }));
    ASSERT_TRUE (logHasLine ("No presets need thumbnails"));
    const auto logBefore = controls.log->getText();

    controls.generate->triggerClick();
    // A triggered click is posted as a message. Pumping delivers it before the checks, which would
    // otherwise pass because the click had not arrived yet.
    ASSERT_TRUE (testing_support::pumpPendingMessages());

    EXPECT_EQ (controls.log->getText(), logBefore);
    EXPECT_EQ (controls.status->getText(), "Scan complete");
    EXPECT_FALSE (controls.generate->isEnabled());
    EXPECT_FALSE (controls.stop->isEnabled());
    EXPECT_FALSE (escapeStopsARun());
}

TEST_F (GenerationControlsTest, AMarkerLeftByAnEndedToolMakesASuspectTheFirstTimeAndAnExclusionTheSecond)
{
    const auto host = sandbox.getHostDataFolder();
    const auto suspects = host.getChildFile ("ThumbnailGenerator-Suspects.txt");
    // The marker holds the path of the plugin that was running. It must exist before the component
    // is created, because the component looks for it at its start.
    sandbox.writeFile (".config/Kivrel/Host/ThumbnailGenerator-Loading.txt", "/plugins/Crashed.so");
    makeComponent();

    ASSERT_TRUE (testing_support::pumpUntil (
        [this]
        {
            return logHasLine ("The tool was ended while /plugins/Crashed.so ran; it is not excluded unless that "
                               "happens again before it makes a thumbnail");
        }));
    // The first ending turns the marker into a line of the suspects file. The marker is used up by
    // that, so a further start would not count the same ending twice.
    EXPECT_FALSE (host.getChildFile ("Plugin-Exclude-List.txt").exists());
    EXPECT_FALSE (host.getChildFile ("ThumbnailGenerator-Loading.txt").exists());
    EXPECT_EQ (suspects.loadFileAsString(), "/plugins/Crashed.so\n");

    // Ended again while the same plugin ran.
    sandbox.writeFile (".config/Kivrel/Host/ThumbnailGenerator-Loading.txt", "/plugins/Crashed.so");
    // The second component starts with the suspects file that the first one left. Marker and
    // suspects now name the same plugin, and that pair is what leads to the exclusion.
    makeComponent();

    ASSERT_TRUE (
        testing_support::pumpUntil ([this] { return logHasLine ("Added to exclude list: /plugins/Crashed.so"); }));
    EXPECT_TRUE (logHasLine ("Detected crashed plugin from previous session: /plugins/Crashed.so"));
    // The plugin has moved from suspect to excluded, so no suspect is left and the file goes too.
    EXPECT_FALSE (suspects.exists());
}

TEST_F (GenerationControlsTest, DeletingTheComponentDuringARunLeavesNoMarkerAndSavesNothing)
{
    scanFavorites ({ writePreset ("Painter", TEST_PLUGIN_VST3_PATH) });
    const auto favorites = sandbox.getHostDataFolder().getChildFile ("FXFavorites.xml");
    // The document is compared byte for byte later, so even a rewrite with the same meaning but
    // another layout would be noticed.
    const auto before = testing_support::readBytes (favorites);

    controls.generate->triggerClick();
    ASSERT_TRUE (
        testing_support::pumpUntil ([] { return testing_support::isWindowShown ("Painter"); })); // the editor renders

    // Destroys the component while a plugin's editor is open, with no stop before it. The
    // component's own teardown has to end the work and remove the marker; a marker left behind
    // would make the plugin a suspect at the next start.
    component.reset();
    EXPECT_TRUE (testing_support::pumpUntil ([] { return ! testing_support::isWindowShown ("Painter"); }));
    ASSERT_TRUE (testing_support::pumpPendingMessages()); // deferred reports find the component gone

    EXPECT_FALSE (sandbox.getHostDataFolder().getChildFile ("ThumbnailGenerator-Loading.txt").exists());
    EXPECT_EQ (testing_support::readBytes (favorites), before);
}

TEST_F (GenerationControlsTest, AThumbnailOrDocumentThatCannotBeWrittenNeverEndsAsAPlainSuccess)
{
    const auto host = sandbox.getHostDataFolder();
    const auto thumbnail = host.getChildFile ("Images/Favorites/First.jpg");

    // Each case chooses where the small file system is mounted, how it is spoiled, and which
    // system error text must reach the log. The first affects the thumbnail folder alone, the
    // second the whole data folder.
    const struct
    {
        const char* situation;
        bool wholeDataFolder;
        const char* reason;
        const char* status;
    } cases[] = {
        { "the thumbnail folder is full", false, "No space left on device", "Complete! Success: 0, Failed: 1" },
        { "the data folder is read-only", true, "Read-only file system", "Complete! Success: 0, Failed: 1" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.situation);
        // Ends the component of the previous case before another file system is mounted over
        // folders that it uses.
        component.reset();
        // Lives for one pass of the loop, so each case starts with a fresh file system of 64 KiB.
        testing_support::SmallFileSystem fileSystem (c.wholeDataFolder ? host : thumbnail.getParentDirectory(),
                                                     64 * 1024);

        // Mounting depends on the machine. Where it is not possible the test is skipped with the
        // reason, which is neither a pass nor a failure.
        if (! fileSystem.isMounted())
            GTEST_SKIP() << "a small file system cannot be made here: " << fileSystem.getProblem();

        scanFavorites ({ writePreset ("First", TEST_PLUGIN_VST2_PATH) });
        // Spoiled after the scan and not before, because scanFavorites has to write the favorites
        // document, which in the second case lies on this very file system.
        ASSERT_TRUE (c.wholeDataFolder ? fileSystem.makeReadOnly() : fileSystem.fillLeavingFree (0));

        controls.generate->triggerClick();
        ASSERT_TRUE (
            testing_support::pumpUntil ([this] { return controls.status->getText().startsWith ("Complete!"); }, 60000));

        EXPECT_EQ (controls.status->getText(), c.status);
        EXPECT_TRUE (
            logHasLine ("FAILED: First - Failed to save thumbnail: " + thumbnail.getFullPathName() + " - " + c.reason))
            << controls.log->getText();
        EXPECT_FALSE (controls.log->getText().contains ("SUCCESS:"));
        // A failed save must not leave an empty or cut-off image behind, since a file at that path
        // could be taken for a finished thumbnail.
        EXPECT_FALSE (thumbnail.exists());

        // Nothing was recorded, so the document is not written and no save can fail.
        EXPECT_FALSE (controls.log->getText().contains ("Could not save"));
    }
}

TEST_F (GenerationControlsTest, EscapeStopsARunAndItsEditorWindowGoes)
{
    scanFavorites ({ writePreset ("Painter", TEST_PLUGIN_VST3_PATH) });
    const juce::KeyPress escape (juce::KeyPress::escapeKey);

    // The return value tells whether the key was used. False before a run leaves Escape to other
    // handlers, true during the run means it stopped something, and false again once the status
    // says "Stopped".
    EXPECT_FALSE (component->keyPressed (escape)) << "nothing to stop";

    controls.generate->triggerClick();
    // Waits for the editor window and not for the status, so that Escape is pressed while there is
    // a window that has to go.
    ASSERT_TRUE (testing_support::pumpUntil ([] { return testing_support::isWindowShown ("Painter"); }, 120000));

    EXPECT_TRUE (component->keyPressed (escape));
    EXPECT_TRUE (testing_support::pumpUntil ([this] { return controls.status->getText() == "Stopped"; }));
    EXPECT_FALSE (component->keyPressed (escape)) << "the run is over";
    EXPECT_TRUE (testing_support::pumpUntil ([] { return ! testing_support::isWindowShown ("Painter"); }));
    EXPECT_TRUE (logHasLine ("Processing stopped by user"));
}

TEST_F (GenerationControlsTest, AnUnattendedRunOutlivesACrashingAndAHangingPluginExcludingEachAtOnce)
{
    const juce::String painter (TEST_PLUGIN_VST3_PATH), crasher (TEST_PLUGIN_CRASHER_PATH),
        hang (TEST_PLUGIN_HANG_ON_EDITOR_PATH);
    // A working favorite follows the crash and another follows the hang, which shows that the run
    // recovers from both. "Crasher Again" comes last and uses the plugin that has been excluded by
    // then.
    scanFavorites ({ writePreset ("Painter One", painter), writePreset ("Crasher", crasher),
                     writePreset ("Painter Two", painter), writePreset ("Hang", hang),
                     writePreset ("Painter Three", painter), writePreset ("Crasher Again", crasher) });
    const auto host = sandbox.getHostDataFolder();

    controls.generate->triggerClick();
    // The hanging plugin uses up its full step limit, so the wait is that limit plus 90 seconds
    // for the rest, in milliseconds. A limit of 60 seconds, for instance, would give 150 times
    // 1000, or 150000.
    ASSERT_TRUE (testing_support::pumpUntil ([this] { return controls.status->getText().startsWith ("Complete!"); },
                                             (int) (RunTiming::StepLimits().other.count() + 90) * 1000));

    EXPECT_EQ (controls.status->getText(), "Complete! Success: 3, Failed: 3");

    // One line for each favorite, in run order, naming what failed and how.
    juce::StringArray outcomes;

    // Keeps the outcome lines alone, without their prefixes, so that their number and order can be
    // compared as one list.
    for (const auto& line : juce::StringArray::fromLines (controls.log->getText()))
        if (const auto text = line.fromFirstOccurrenceOf ("] ", false, false);
            text.startsWith ("SUCCESS: ") || text.startsWith ("FAILED: "))
            outcomes.add (text);

    const auto thumbnail = [&] (const juce::String& name)
    { return host.getChildFile ("Images/Favorites/" + name + ".jpg").getFullPathName(); };
    // Read from the same setting that the run uses, so the expected message follows when the limit
    // is changed.
    const auto limit = juce::String ((int) RunTiming::StepLimits().other.count());

    const juce::String expected[] = { "SUCCESS: Painter One -> " + thumbnail ("Painter One"),
                                      "FAILED: Crasher - Crasher (" + crasher
                                          + ") crashed while loading; added to the exclude list",
                                      "SUCCESS: Painter Two -> " + thumbnail ("Painter Two"),
                                      "FAILED: Hang - KivrelTestHangOnEditor (" + hang + ") did not respond for " + limit
                                          + " seconds while opening its editor; added to the exclude list",
                                      "SUCCESS: Painter Three -> " + thumbnail ("Painter Three"),
                                      "FAILED: Crasher Again - Plugin is in exclude list (previously crashed)" };
    // Both lists are joined into text, so a failure prints them whole. A skipped, doubled or
    // reordered favorite shows as a difference.
    EXPECT_EQ (outcomes.joinIntoString ("\n"),
               juce::StringArray (expected, (int) std::size (expected)).joinIntoString ("\n"));

    EXPECT_TRUE (logHasLine ("Added to exclude list: " + crasher));
    EXPECT_TRUE (logHasLine ("Added to exclude list: " + hang));
    EXPECT_TRUE (logHasLine ("SKIPPED (excluded): " + crasher)) << "the second crasher favorite started a worker";
    // An exact match: plugins stand in the order in which they failed, and the crasher appears
    // once although two favorites use it.
    EXPECT_EQ (host.getChildFile ("Plugin-Exclude-List.txt").loadFileAsString(), crasher + "\n" + hang + "\n");
    EXPECT_FALSE (host.getChildFile ("ThumbnailGenerator-Loading.txt").exists());
    EXPECT_TRUE (testing_support::pumpUntil ([&] { return testing_support::countWorkerProcesses (host) == 0; }))
        << "a worker outlived the run";

    const auto favorites = host.getChildFile ("FXFavorites.xml").loadFileAsString();

    for (const auto& name : { "Painter One", "Painter Two", "Painter Three" })
    {
        EXPECT_TRUE (juce::File (thumbnail (name)).existsAsFile()) << name;
        EXPECT_TRUE (favorites.contains ("image=\"" + thumbnail (name) + "\"")) << name;
    }

    auto recorded = 0;

    // Counts the image attributes in the document. Each search starts one character after the last
    // hit, as starting at the hit itself would find it again without end.
    for (auto i = favorites.indexOf ("image="); i >= 0; i = favorites.indexOf (i + 1, "image="))
        ++recorded;

    EXPECT_EQ (recorded, 3) << "only the thumbnails made are recorded";
}

TEST_F (GenerationControlsTest, StopEndsTheWorkerAtOnceWithoutExcludingItsPluginAndTheNextRunMakesTheThumbnail)
{
    scanFavorites ({ writePreset ("Painter", TEST_PLUGIN_VST3_PATH) });
    const auto host = sandbox.getHostDataFolder();

    controls.generate->triggerClick();
    // With the editor on screen the worker is certainly in the middle of its task, so the single
    // worker counted next is the one that the stop has to end.
    ASSERT_TRUE (testing_support::pumpUntil ([] { return testing_support::isWindowShown ("Painter"); }));
    ASSERT_EQ (testing_support::countWorkerProcesses (host), 1);

    controls.stop->triggerClick();
    // The limit of one second is the point of this check: the worker has to be ended by the stop
    // and not left to finish its favorite.
    EXPECT_TRUE (testing_support::pumpUntil ([&] { return testing_support::countWorkerProcesses (host) == 0; }, 1000))
        << "the worker outlived the stop by a second";
    // A stop by the user must not look like a crash. A marker or an exclusion left here would
    // count against a plugin that did nothing wrong.
    EXPECT_FALSE (host.getChildFile ("ThumbnailGenerator-Loading.txt").exists());
    EXPECT_FALSE (host.getChildFile ("Plugin-Exclude-List.txt").exists());
    // Counts folders as well as files, so a temporary file or an unfinished image would be noticed
    // too. A folder that does not exist also gives 0.
    EXPECT_EQ (host.getChildFile ("Images/Favorites").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);

    controls.scan->triggerClick();
    ASSERT_TRUE (testing_support::pumpUntil ([this] { return controls.generate->isEnabled(); }));
    controls.generate->triggerClick();
    ASSERT_TRUE (
        testing_support::pumpUntil ([this] { return controls.status->getText().startsWith ("Complete!"); }, 120000));

    EXPECT_EQ (controls.status->getText(), "Complete! Success: 1, Failed: 0");
    EXPECT_TRUE (host.getChildFile ("Images/Favorites/Painter.jpg").existsAsFile());
}

TEST_F (GenerationControlsTest, AWindowKeptAboveTheEditorFailsItsFavoriteNamingItAndOneMovedAwayInTimeDoesNot)
{
    // Both favorites use the same plugin, so the different outcomes can come from the covering
    // window alone.
    scanFavorites (
        { writePreset ("Covered", TEST_PLUGIN_VST2_PATH), writePreset ("Uncovered", TEST_PLUGIN_VST2_PATH) });
    const auto host = sandbox.getHostDataFolder();
    std::unique_ptr<testing_support::CoveringWindow> covering;

    // Kept above the first editor for the whole run of that favorite.
    controls.generate->triggerClick();
    // The bounds are empty until the editor's window is there, and the covering window needs the
    // real bounds to lie exactly over it.
    ASSERT_TRUE (testing_support::pumpUntil ([] { return ! testing_support::findWindowBounds ("Covered").isEmpty(); }));
    covering = std::make_unique<testing_support::CoveringWindow> ("Covering Window",
                                                                  testing_support::findWindowBounds ("Covered"));
    // The window is raised again at every poll, as the editor may come to the front in between.
    // The status moving on to the second favorite shows that the first has been given up.
    ASSERT_TRUE (testing_support::pumpUntil (
        [&]
        {
            covering->raise();
            return controls.status->getText().startsWith ("Processing: Uncovered");
        },
        120000));

    // Over the second editor for its first second only.
    ASSERT_TRUE (
        testing_support::pumpUntil ([] { return ! testing_support::findWindowBounds ("Uncovered").isEmpty(); }));
    covering = std::make_unique<testing_support::CoveringWindow> ("Covering Window",
                                                                  testing_support::findWindowBounds ("Uncovered"));
    // The condition is false throughout, so this simply keeps the message loop running for a
    // second. The result is ignored because running out of time is what is wanted.
    testing_support::pumpUntil ([] { return false; }, 1000);
    // Removes the cover while the second favorite is still being processed, so the editor is
    // visible in time for its picture.
    covering.reset();
    ASSERT_TRUE (
        testing_support::pumpUntil ([this] { return controls.status->getText().startsWith ("Complete!"); }, 120000));

    EXPECT_EQ (controls.status->getText(), "Complete! Success: 1, Failed: 1");
    // The reason names the covering window by its title, which tells the user what to move away.
    EXPECT_TRUE (logHasLine ("FAILED: Covered - the editor window was covered by Covering Window"));
    EXPECT_FALSE (host.getChildFile ("Images/Favorites/Covered.jpg").exists());
    EXPECT_TRUE (host.getChildFile ("Images/Favorites/Uncovered.jpg").existsAsFile());
    EXPECT_FALSE (host.getChildFile ("Plugin-Exclude-List.txt").exists())
        << "a covered editor is not its plugin's fault";
}

TEST_F (GenerationControlsTest, AnEditorThatPaintsLateGivesItsPictureAndOneThatNeverPaintsFailsItsFavorite)
{
    scanFavorites (
        { writePreset ("Late", TEST_PLUGIN_LATE_PAINTER_PATH), writePreset ("Blank", TEST_PLUGIN_BLANK_PATH) });
    const auto host = sandbox.getHostDataFolder();

    controls.generate->triggerClick();
    ASSERT_TRUE (
        testing_support::pumpUntil ([this] { return controls.status->getText().startsWith ("Complete!"); }, 60000));

    EXPECT_EQ (controls.status->getText(), "Complete! Success: 1, Failed: 1");
    // The blank editor is watched for the normal render time and then for the retry limit. The
    // ticks are turned into whole seconds by integer division: 30 ticks of 100 ms would be 3
    // seconds, to which the limit is added.
    const auto blankSeconds =
        (RunTiming::renderTicks * RunTiming::renderTickIntervalMs) / 1000 + RunTiming::blankRetryLimitSeconds;
    // The log states the full time waited, so the sum above has to match the message to the
    // second.
    EXPECT_TRUE (
        logHasLine ("FAILED: Blank - the editor showed nothing for " + juce::String (blankSeconds) + " seconds"));
    EXPECT_FALSE (host.getChildFile ("Images/Favorites/Blank.jpg").exists());

    // The late editor's picture, not its plain background: its blocks are there.
    const auto thumbnail = juce::ImageFileFormat::loadFrom (host.getChildFile ("Images/Favorites/Late.jpg"));
    ASSERT_TRUE (thumbnail.isValid());
    testing_support::expectVst2Blocks (thumbnail, vst2_pictures::testLatePainter, "a block of the late picture");
}

TEST_F (GenerationControlsTest, ExcludedPluginsTellsWhyAndTryAgainLetsTheNextRunLoadTheToolsOwnExclusionAgain)
{
    const juce::String painter (TEST_PLUGIN_VST3_PATH), crasher (TEST_PLUGIN_CRASHER_PATH);
    const auto host = sandbox.getHostDataFolder();
    const auto excludeList = host.getChildFile ("Plugin-Exclude-List.txt");

    // An entry added by hand, and a start that ended (a second time) while the painter loaded.
    ASSERT_TRUE (host.createDirectory());
    const auto byHand = sandbox.getHome().getChildFile ("Plugins/Added By Hand.so").getFullPathName();
    // The comment line must survive the later removal of another entry, and must not appear as a
    // row in the window.
    ASSERT_TRUE (excludeList.replaceWithText ("# kept out\n" + byHand + "\n", false, false, "\n"));
    // Marker and suspects file both name the painter before the component exists, so it is
    // excluded as soon as the component starts.
    ASSERT_TRUE (host.getChildFile ("ThumbnailGenerator-Loading.txt").replaceWithText (painter));
    ASSERT_TRUE (host.getChildFile ("ThumbnailGenerator-Suspects.txt").replaceWithText (painter + "\n"));

    scanFavorites ({ writePreset ("Painter", painter), writePreset ("Crasher", crasher) });
    controls.generate->triggerClick();
    ASSERT_TRUE (
        testing_support::pumpUntil ([this] { return controls.status->getText().startsWith ("Complete!"); }, 60000));
    // Both fail for different reasons: the painter is already excluded when the run begins, and
    // the crasher crashes in this run and is excluded by it.
    EXPECT_EQ (controls.status->getText(), "Complete! Success: 0, Failed: 2");

    controls.excludedPlugins->triggerClick();
    juce::TopLevelWindow* window = nullptr;
    // The condition stores the window it finds, so the pointer is set once the wait has succeeded.
    ASSERT_TRUE (testing_support::pumpUntil (
        [&] { return (window = testing_support::findShownWindow ("Excluded Plugins")) != nullptr; }));

    auto* list = testing_support::findChild<juce::ListBox> (*window, "Excluded plugins");
    auto* tryAgain = testing_support::findChild<juce::TextButton> (*window, "Try Again");
    auto* message = testing_support::findChild<juce::Label> (*window, "Message");
    ASSERT_TRUE (list != nullptr && tryAgain != nullptr && message != nullptr);

    // Asks the list's model anew at each call, so the same helper shows the rows before and after
    // an entry is removed.
    const auto rows = [list]
    {
        juce::StringArray shown;

        for (int row = 0; row < list->getModel()->getNumRows(); ++row)
            shown.add (list->getModel()->getNameForRow (row));

        return shown;
    };

    const auto shown = rows();
    ASSERT_EQ (shown.size(), 3) << shown.joinIntoString ("\n");
    EXPECT_EQ (shown[0], "Added By Hand (" + byHand + ") - added by hand or by the host");
    // The wildcards cover the displayed plugin name and the text in the last parentheses. The path
    // and the reason have to match exactly.
    EXPECT_TRUE (shown[1].matchesWildcard ("* (" + painter + ") - the tool ended while it ran (*)", false)) << shown[1];
    EXPECT_TRUE (shown[2].matchesWildcard ("Crasher (" + crasher + ") - crashed while loading (*)", false)) << shown[2];

    // Only the tool's own exclusions can be tried again.
    list->selectRow (0);
    // The entry added by hand is not the tool's to lift, so selecting it must leave the button
    // disabled.
    EXPECT_FALSE (tryAgain->isEnabled());
    list->selectRow (1);
    ASSERT_TRUE (tryAgain->isEnabled());

    tryAgain->triggerClick();
    ASSERT_TRUE (testing_support::pumpUntil ([&] { return rows().size() == 2; }));
    EXPECT_TRUE (message->getText().endsWith (" is no longer excluded: the next scan will list its favorites again."))
        << message->getText();
    // Just the painter's line is taken out. The comment, the entry added by hand and the crasher
    // keep their places.
    EXPECT_EQ (excludeList.loadFileAsString(), "# kept out\n" + byHand + "\n" + crasher + "\n");
    EXPECT_TRUE (logHasLine ("Removed from exclude list: " + painter));

    // Escape closes the window; the next run loads the painter again.
    auto* content = dynamic_cast<juce::ResizableWindow&> (*window).getContentComponent();
    // The key is given straight to the content component, because that is where the window handles
    // Escape.
    ASSERT_NE (content, nullptr);
    EXPECT_TRUE (content->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (window->isVisible());

    controls.scan->triggerClick();
    ASSERT_TRUE (testing_support::pumpUntil ([this] { return controls.generate->isEnabled(); }));
    controls.generate->triggerClick();
    // Waits for the whole text and not for "Complete!", as the status of the first run begins with
    // the same word and could satisfy a shorter check before the second run has started.
    ASSERT_TRUE (testing_support::pumpUntil (
        [this] { return controls.status->getText() == "Complete! Success: 1, Failed: 1"; }, 60000))
        << controls.status->getText();
    EXPECT_TRUE (
        logHasLine ("SUCCESS: Painter -> " + host.getChildFile ("Images/Favorites/Painter.jpg").getFullPathName()));
    EXPECT_TRUE (logHasLine ("FAILED: Crasher - Plugin is in exclude list (previously crashed)"));
}

TEST_F (GenerationControlsTest, TheLatestThumbnailIsShownAndTheResultsWindowReviewsTheRunAndMakesOneAgain)
{
    scanFavorites ({ writePreset ("First", TEST_PLUGIN_VST2_PATH), writePreset ("Gone", "/nowhere/Gone.so"),
                     writePreset ("Last", TEST_PLUGIN_VST3_PATH) });
    const auto images = sandbox.getHostDataFolder().getChildFile ("Images/Favorites");
    const auto first = images.getChildFile ("First.jpg"), last = images.getChildFile ("Last.jpg");

    EXPECT_FALSE (controls.showResults->isEnabled());
    controls.generate->triggerClick();
    // The first thumbnail on disk marks a point in the middle of the run, with two favorites still
    // to go, where results exist but must not be offered yet.
    ASSERT_TRUE (testing_support::pumpUntil ([&] { return first.existsAsFile(); }, 120000));
    EXPECT_FALSE (controls.showResults->isEnabled()) << "not while the run goes on";
    ASSERT_TRUE (
        testing_support::pumpUntil ([this] { return controls.status->getText().startsWith ("Complete!"); }, 60000));

    // The preview holds the last thumbnail as it was written.
    const auto written = juce::ImageFileFormat::loadFrom (last);
    const auto shown = controls.latestThumbnail->getImage();
    ASSERT_TRUE (written.isValid());
    ASSERT_EQ (shown.getBounds(), written.getBounds());

    // Compares every seventh pixel in both directions, at 0, 7, 14 and so on, which keeps the
    // check quick. Equality is exact because both sides should come from the written JPEG; an
    // image kept from before compression could differ slightly.
    for (int y = 0; y < written.getHeight(); y += 7)
        for (int x = 0; x < written.getWidth(); x += 7)
            ASSERT_EQ (shown.getPixelAt (x, y), written.getPixelAt (x, y)) << x << ", " << y;

    ASSERT_TRUE (controls.showResults->isEnabled());
    controls.showResults->triggerClick();
    juce::TopLevelWindow* window = nullptr;
    ASSERT_TRUE (testing_support::pumpUntil (
        [&] { return (window = testing_support::findShownWindow ("Run Results")) != nullptr; }));

    // Each favorite in run order, with its thumbnail's path or the reason.
    auto* grid = testing_support::findChild<juce::Viewport> (*window, "Results");
    ASSERT_NE (grid, nullptr);
    juce::StringArray cells;

    // The cells are buttons whose name is the favorite and whose description is the path or the
    // reason, so the texts can be read without looking at pixels.
    for (auto* cell : grid->getViewedComponent()->getChildren())
        cells.add (cell->getName() + ": " + cell->getDescription());

    const juce::String expected[] = { "First: " + first.getFullPathName(),
                                      "Gone: Plugin file not found: /nowhere/Gone.so",
                                      "Last: " + last.getFullPathName() };
    EXPECT_EQ (cells, juce::StringArray (expected, (int) std::size (expected)));

    auto* makeAgain = testing_support::findChild<juce::TextButton> (*window, "Make Again");
    ASSERT_NE (makeAgain, nullptr);
    EXPECT_FALSE (makeAgain->isEnabled()) << "nothing is selected";

    testing_support::findChild<juce::Button> (*grid, "Gone")->triggerClick();
    // The button was disabled before this click too. Delivering the selection first makes the
    // check below speak about the selected failure.
    ASSERT_TRUE (testing_support::pumpPendingMessages());
    EXPECT_FALSE (makeAgain->isEnabled()) << "a failure has no thumbnail to make again";

    testing_support::findChild<juce::Button> (*grid, "First")->triggerClick();
    ASSERT_TRUE (testing_support::pumpUntil ([&] { return makeAgain->isEnabled(); }));
    makeAgain->triggerClick();
    // Making a thumbnail again begins with deleting the file. No plugin is loaded at this point;
    // the favorite waits for the next scan and run.
    ASSERT_TRUE (testing_support::pumpUntil ([&] { return ! first.exists(); }));
    EXPECT_TRUE (last.existsAsFile()) << "only the selected thumbnail goes";
    EXPECT_TRUE (testing_support::findChild<juce::Label> (*window, "Message")
                     ->getText()
                     .contains ("the next scan lists it again"));

    // The next scan lists it as missing its image, at the same path.
    controls.scan->triggerClick();
    // The completed run left generate disabled, so its becoming enabled shows that this scan has
    // finished.
    ASSERT_TRUE (testing_support::pumpUntil ([this] { return controls.generate->isEnabled(); }));
    EXPECT_EQ (controls.count->getText(), "Presets needing thumbnails: 2") << "First, and Gone that failed";
    // The document still names the deleted image, so the scan gives a missing file as the reason.
    EXPECT_TRUE (logHasLine ("  - First (thumbnail file missing: " + first.getFullPathName() + ")"));

    // Escape closes the window.
    auto* content = dynamic_cast<juce::ResizableWindow&> (*window).getContentComponent();
    ASSERT_NE (content, nullptr);
    EXPECT_TRUE (content->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (window->isVisible());
}

TEST_F (GenerationControlsTest, AnEditorMovedPartlyOffTheScreenIsPutBackBeforeItIsCopied)
{
    scanFavorites ({ writePreset ("Moved Once", TEST_PLUGIN_VST2_PATH) });
    const auto host = sandbox.getHostDataFolder();
    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    // Places the window's left edge 100 pixels before the right end of the screen. On a screen
    // ending at 1920 that is x = 1820, and a window 400 wide would have 300 pixels outside.
    const juce::Point<int> pastTheRightEdge (screen.getRight() - 100, screen.getY() + 200);

    // Dragged past the screen's edge as soon as it shows, well before its copy.
    controls.generate->triggerClick();
    // Moving fails while there is no such window, so the poll repeats it until it succeeds, which
    // is as soon as the editor shows.
    ASSERT_TRUE (
        testing_support::pumpUntil ([&] { return testing_support::moveWindow ("Moved Once", pastTheRightEdge); }));
    ASSERT_TRUE (
        testing_support::pumpUntil ([this] { return controls.status->getText().startsWith ("Complete!"); }, 120000));
    EXPECT_EQ (controls.status->getText(), "Complete! Success: 1, Failed: 0");

    // The whole picture, its right edge included: no black where the screen ended.
    const auto thumbnail = juce::ImageFileFormat::loadFrom (host.getChildFile ("Images/Favorites/Moved Once.jpg"));
    ASSERT_TRUE (thumbnail.isValid());
    const auto& picture = vst2_pictures::testVst2;
    testing_support::expectVst2Blocks (thumbnail, picture, "a block of the picture");

    // Samples the strip 5 pixels inside the right edge near the top, in the middle and near the
    // bottom. This part was off the screen after the move, so it would lack the background colour
    // if the copy had been made there.
    for (const auto y : { 5, picture.height / 2, picture.height - 5 })
        testing_support::expectColourNear (
            testing_support::pixelAtEditorPoint (thumbnail, picture.width, picture.width - 5, y),
            0xff000000u | picture.background, "the picture's right edge at " + juce::String (y));
}

TEST_F (GenerationControlsTest, AnEditorThatKeepsLeavingTheScreenFailsItsFavoriteWithoutAnImageOrAnExclusion)
{
    // Its plugin moves the window half off the screen on every idle call,
    // however often the tool puts it back.
    scanFavorites ({ writePreset ("Wanderer", TEST_PLUGIN_WANDERER_PATH) });
    const auto host = sandbox.getHostDataFolder();

    controls.generate->triggerClick();
    ASSERT_TRUE (
        testing_support::pumpUntil ([this] { return controls.status->getText().startsWith ("Complete!"); }, 120000));

    EXPECT_EQ (controls.status->getText(), "Complete! Success: 0, Failed: 1");
    // The favorite fails with a reason of its own instead of being saved with a part cut off, and
    // the run still comes to its end.
    EXPECT_TRUE (logHasLine ("FAILED: Wanderer - the editor window was not wholly on the screen"));
    EXPECT_FALSE (host.getChildFile ("Images/Favorites/Wanderer.jpg").exists());
    EXPECT_FALSE (host.getChildFile ("Plugin-Exclude-List.txt").exists())
        << "an editor off the screen is not its plugin's fault";
}

TEST_F (GenerationControlsTest, GenerateAfterAStopMakesOnlyWhatTheStoppedRunDidNotAndLeavesNoFileThatNoFavoriteNames)
{
    scanFavorites ({ writePreset ("One", TEST_PLUGIN_VST2_PATH), writePreset ("Two", TEST_PLUGIN_VST2_PATH) });
    const auto thumbnails = sandbox.getHostDataFolder().getChildFile ("Images/Favorites");
    const auto one = thumbnails.getChildFile ("One.jpg").getFullPathName();

    controls.generate->triggerClick();
    // The log line shows that the first favorite is finished, so the stop comes between that
    // success and the end of the second.
    ASSERT_TRUE (testing_support::pumpUntil ([&] { return logHasLine ("SUCCESS: One -> " + one); }, 60000));
    controls.stop->triggerClick();
    ASSERT_TRUE (testing_support::pumpUntil ([this] { return controls.status->getText() == "Stopped"; }));
    // Stopping brings the count up to date: of the two listed, one is done and one is left.
    EXPECT_EQ (controls.count->getText(), "Presets needing thumbnails: 1");
    ASSERT_TRUE (controls.generate->isEnabled());

    // Started without a new scan, so the run works from the list that the stop left behind. One
    // success in the status shows that the finished favorite was not made a second time.
    controls.generate->triggerClick();
    ASSERT_TRUE (
        testing_support::pumpUntil ([this] { return controls.status->getText().startsWith ("Complete!"); }, 60000));

    EXPECT_EQ (controls.status->getText(), "Complete! Success: 1, Failed: 0");
    EXPECT_TRUE (logHasLine ("SUCCESS: Two -> " + thumbnails.getChildFile ("Two.jpg").getFullPathName()));

    juce::StringArray files;

    for (const auto& file : thumbnails.findChildFiles (juce::File::findFiles, false))
        files.add (file.getFileName());

    // The order in which a folder's files are found is not fixed, so they are sorted before the
    // comparison. A second copy of the first thumbnail under another name would show up in this
    // list.
    files.sort (false);
    EXPECT_EQ (files.joinIntoString (", "), "One.jpg, Two.jpg");
    const auto favorites = sandbox.getHostDataFolder().getChildFile ("FXFavorites.xml").loadFileAsString();
    // Both images have to be recorded: the one from the stopped run must have been saved, and the
    // later run must not have overwritten that entry.
    EXPECT_TRUE (favorites.contains ("image=\"" + one + "\""));
    EXPECT_TRUE (favorites.contains ("image=\"" + thumbnails.getChildFile ("Two.jpg").getFullPathName() + "\""));
}
