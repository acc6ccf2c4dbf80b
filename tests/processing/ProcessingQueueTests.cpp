// The processing queue with real test plugins on the X display, the message
// loop running.
#include "painter/PainterPicture.h"
#include "processing/CaptureCheck.h"
#include "processing/PluginEditorWindow.h"
#include "processing/ProcessingQueue.h"
#include "processing/ScreenCapture.h"
#include "support/Controls.h"
#include "support/FavoritesOnDisk.h"
#include "support/MessageLoop.h"
#include "support/OtherProcesses.h"
#include "support/PresetFiles.h"
#include "support/Sandbox.h"
#include "support/SmallFileSystem.h"
#include "support/ThumbnailPixels.h"
#include "testplugins/PluginHosting.h"
#include "testplugins/ScopedPluginReport.h"
#include "vst2/Vst2Pictures.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

namespace
{
using Result = ProcessingResult;

/** A queue with every callback recorded, in a sandbox home folder. */
class ProcessingQueueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The defaults are no step limits of the test's own and one favorite at once. A test that
        // needs others calls makeQueue() again before it starts a run, and that call replaces this
        // queue.
        makeQueue();
    }

    /** A queue with the given step limits and favorites at once, its
        callbacks recorded, its start-up done. */
    void makeQueue (RunTiming::StepLimits limits = {}, int favoritesAtOnce = 1)
    {
        // The new queue is constructed before the assignment deletes the old one, so for a moment
        // both exist. Tests that need the old queue gone first call TearDown() and then SetUp()
        // instead.
        queue = std::make_unique<ProcessingQueue> (limits, favoritesAtOnce);
        // The callbacks are set before runStartupSteps(), so that a line logged during start-up
        // already lands in log. Each progress call becomes one string, for example current 2,
        // total 7 and "Quiet" give "2/7 Quiet", which lets a test compare numbering, names and
        // order in one step.
        queue->onProgress = [this] (int current, int total, const juce::String& name)
        { progress.push_back (juce::String (current) + "/" + juce::String (total) + " " + name); };
        queue->onResult = [this] (const Result& result) { results.push_back (result); };
        queue->onComplete = [this] (int succeeded, int failed)
        {
            completions.push_back ({ succeeded, failed });
            // The files are read inside the callback, not after the run, so a document saved later
            // than onComplete would be missing from this text. Both files are joined into one
            // string; a test that looks for a path here learns that it was saved, but not in which
            // of the two.
            documentsOnDiskAtCompletion = fxFile.loadFileAsString() + instrumentFile.loadFileAsString();
        };
        queue->onLog = [this] (const juce::String& line) { log.add (line); };
        queue->runStartupSteps();
    }

    void TearDown() override
    {
        // The callbacks capture this and write to progress, results, completions and log, which
        // are declared after the queue and so are destroyed before it. Deleting the queue here
        // means that it goes while those members still exist.
        queue.reset();
    }

    /** Writes a preset file naming a plugin, below the sandbox. */
    juce::String writePreset (const juce::String& relativePath, const juce::String& pluginPath,
                              const juce::String& pluginName, const juce::String& memoryBlock = {})
    {
        const auto file = sandbox.getHome().getChildFile (relativePath);
        // EXPECT is used because the function returns a value: the ASSERT macros return without
        // one and compile only in void functions. A failed write is therefore reported here, and
        // the test goes on with a path that has no preset file behind it.
        EXPECT_TRUE (testing_support::writePresetFile (file, pluginPath, pluginName, memoryBlock));
        return file.getFullPathName();
    }

    /** Writes both favorites documents, one group each, and loads them. */
    std::vector<FavoriteEntry> loadFavorites (const juce::StringArray& fxPresets,
                                              const juce::StringArray& instrumentPresets)
    {
        // Each preset gets a "file" attribute and no image, so that it counts as one that needs a
        // thumbnail. An empty list still writes a document with one empty group, so the file
        // exists and can be loaded and compared.
        const auto write = [] (const juce::File& file, const juce::StringArray& presets)
        {
            juce::XmlElement root ("favorites");
            auto* group = root.createNewChildElement ("kvrgroup");

            for (const auto& preset : presets)
                group->createNewChildElement ("kvrpreset")->setAttribute ("file", preset);

            file.getParentDirectory().createDirectory();
            root.writeTo (file);
        };

        write (fxFile, fxPresets);
        write (instrumentFile, instrumentPresets);
        // Loading replaces what the documents held before, and entries point into that. Entries
        // from an earlier call must not be used once this one has run, so a test that needs
        // several lists takes them from a single call.
        fxDocument.load (fxFile);
        instrumentDocument.load (instrumentFile);

        // The FX favorites come before the instrument favorites, and the tests count on it: with
        // four FX presets and three instrument presets, the first instrument preset is reported as
        // 5/7 and is results[4].
        auto entries = fxDocument.findPresetsNeedingThumbnails();
        for (const auto& entry : instrumentDocument.findPresetsNeedingThumbnails())
            entries.push_back (entry);

        return entries;
    }

    bool runToCompletion (std::vector<FavoriteEntry> entries, int timeoutMs = 60000)
    {
        // The queue is given the addresses of the fixture's own documents, so the entries must
        // come from those two documents.
        queue->start (std::move (entries), &fxDocument, &instrumentDocument);
        // The wait ends at the first recorded completion, whichever run it came from. Before a
        // second run in the same test completions must be cleared, or this returns true at once
        // with the new run barely begun. A run that was stopped never gets here in time and gives
        // false.
        return testing_support::pumpUntil ([this] { return ! completions.empty(); }, timeoutMs);
    }

    juce::File crashMarker() const
    {
        // This is the marker under its plain name. The tests that run several favorites at once
        // search with the pattern "ThumbnailGenerator-Loading*" instead, which also finds names
        // with something added.
        return sandbox.getHostDataFolder().getChildFile ("ThumbnailGenerator-Loading.txt");
    }

    // The sandbox is declared first because members are initialised in this order: fxFile and
    // instrumentFile below ask it for the host data folder. It is also destroyed last, after
    // everything that uses files in that folder.
    testing_support::Sandbox sandbox;
    const juce::File fxFile = sandbox.getHostDataFolder().getChildFile ("FXFavorites.xml");
    const juce::File instrumentFile = sandbox.getHostDataFolder().getChildFile ("InstFavorites.xml");
    // The documents stand before the queue, which is handed their addresses at start, so they
    // outlive it even where TearDown() has not deleted it.
    FavoritesDocument fxDocument, instrumentDocument;
    std::unique_ptr<ProcessingQueue> queue;

    std::vector<juce::String> progress;
    std::vector<Result> results;
    // Each pair holds the succeeded count, then the failed count. One entry is added per
    // onComplete, so the size also shows whether a run completed more than once, or not at all
    // after a stop.
    std::vector<std::pair<int, int>> completions;
    juce::String documentsOnDiskAtCompletion;
    juce::StringArray log;
};
} // namespace

namespace
{
/** The painter's picture in a thumbnail, at any scale: every block and the
    band, in the given colour, where the picture has them.
*/
void expectPainterPicture (const juce::Image& thumbnail, juce::uint32 bandColour)
{
    // Every block is sampled at its centre, away from the edges where scaling and JPEG compression
    // mix neighbouring colours. The points are given in the editor's own coordinates, and the
    // editor's width tells the helper how far the thumbnail was scaled, so one check serves a
    // picture of any size.
    for (const auto& block : painter_picture::blocks)
        testing_support::expectColourNear (testing_support::pixelAtEditorPoint (thumbnail, painter_picture::width,
                                                                                block.x + block.w / 2,
                                                                                block.y + block.h / 2),
                                           block.argb, "a painter block");

    // The sample lies halfway between the band's top and the picture's bottom edge. The blocks
    // look the same for every painter favorite, while the band has the colour from the saved
    // state, so this check tells a restored state from the default one and one painter favorite
    // from another.
    testing_support::expectColourNear (
        testing_support::pixelAtEditorPoint (thumbnail, painter_picture::width, 250,
                                             (painter_picture::bandTop + painter_picture::height) / 2),
        bandColour, "the band of the favorite's own state");
}
} // namespace

TEST_F (ProcessingQueueTest, AnEmptyListCompletesAtOnceAndSavesNothing)
{
    const auto entries = loadFavorites ({}, {});
    const auto before = testing_support::readBytes (fxFile);

    queue->start (entries, &fxDocument, &instrumentDocument);

    // Nothing runs the message loop between start() and this line, so a completion that was merely
    // posted would still be undelivered and the count would be 0.
    ASSERT_EQ (completions.size(), 1u) << "onComplete must come before start returns";
    EXPECT_EQ (completions.front(), std::make_pair (0, 0));
    EXPECT_FALSE (queue->isRunning());
    EXPECT_TRUE (progress.empty());
    // Bytes are compared rather than parsed favorites, so a save that changed nothing but the
    // layout of the XML would be noticed as well.
    EXPECT_EQ (testing_support::readBytes (fxFile), before);
}

TEST_F (ProcessingQueueTest, ReportsEveryFavoriteInOrderWithItsOutcomeAndSavesBothDocumentsAtTheEnd)
{
    // The name has two dots, and only the last extension may be dropped: progress, presetName and
    // the thumbnail file all keep "Painter Warm.backup". Removing everything after the first dot
    // would give "Painter Warm" and break all three checks.
    const auto painter = writePreset ("Presets/FX/Painter Warm.backup.kpreset", TEST_PLUGIN_VST3_PATH,
                                      "Kivrel Test Painter", testing_support::makePainterMemoryBlockText (0xffff8000));
    const auto vst2 = writePreset ("Presets/Synths/Classic.kpreset", TEST_PLUGIN_VST2_PATH, "Kivrel Test VST2");
    const auto noEditor = writePreset ("Presets/FX/Quiet.kpreset", TEST_PLUGIN_NO_EDITOR_PATH, "Kivrel Test No Editor");
    // This path is not absolute and is refused as invalid before the question of whether the file
    // exists. The missing preset below has an absolute path to nothing, which gives a different
    // message.
    const auto relative = writePreset ("Presets/FX/Relative.kpreset", "Plugins/Synth.so", "Synth");
    const auto missing = writePreset ("Presets/FX/Missing.kpreset", "/nowhere/Missing.so", "Missing");
    // An empty preset file exists but holds no XML, so it fails in the parser with "not enough
    // input" and never gets as far as a plugin.
    const auto broken = sandbox.writeFile ("Presets/Synths/Broken.kpreset", "").getFullPathName();
    // No file is written for this favorite. The queue then looks for a plugin with the name of the
    // preset file, "Nobody Knows", and it is that lookup which fails, as the expected log line and
    // error show.
    const auto notInCache = sandbox.getHome().getChildFile ("Presets/Synths/Nobody Knows.kpreset").getFullPathName();

    const auto entries = loadFavorites ({ painter, noEditor, relative, missing }, { vst2, broken, notInCache });
    ASSERT_EQ (entries.size(), 7u);

    ASSERT_TRUE (runToCompletion (entries));

    EXPECT_EQ (progress, (std::vector<juce::String>{ "1/7 Painter Warm.backup", "2/7 Quiet", "3/7 Relative",
                                                     "4/7 Missing", "5/7 Classic", "6/7 Broken", "7/7 Nobody Knows" }));

    // The rows stand in run order, the four FX favorites before the three instrument favorites.
    // Two rows succeed and five fail, which is where the (2, 5) expected of onComplete comes from.
    const struct
    {
        juce::String presetFile;
        bool success;
        juce::String errorMessage;
    } expected[] = {
        { painter, true, {} },
        { noEditor, false, "Plugin has no editor" },
        { relative, false, "Invalid plugin path: Plugins/Synth.so" },
        { missing, false, "Plugin file not found: /nowhere/Missing.so" },
        { vst2, true, {} },
        { broken, false, "Failed to parse XML: not enough input" },
        { notInCache, false, "Plugin not found in cache: Nobody Knows" },
    };

    // A fatal check, because the loop below indexes expected with the positions of results, and
    // later lines read results[4].
    ASSERT_EQ (results.size(), std::size (expected));

    for (size_t i = 0; i < results.size(); ++i)
    {
        SCOPED_TRACE (results[i].presetFile);
        EXPECT_EQ (results[i].presetFile, expected[i].presetFile);
        EXPECT_EQ (results[i].success, expected[i].success);
        EXPECT_EQ (results[i].errorMessage, expected[i].errorMessage);
        EXPECT_EQ (results[i].thumbnailPath.isNotEmpty(), expected[i].success);
    }

    EXPECT_EQ (results[0].presetName, "Painter Warm.backup");
    ASSERT_EQ (completions.size(), 1u);
    EXPECT_EQ (completions.front(), std::make_pair (2, 5));

    // Both documents were on disk with the new paths by the time onComplete ran.
    EXPECT_TRUE (documentsOnDiskAtCompletion.contains (results[0].thumbnailPath));
    // Index 4 is "Classic", the first favorite of the instrument document. Together with index 0
    // from the FX document it shows that both files had been saved, although their texts were
    // joined into one string.
    EXPECT_TRUE (documentsOnDiskAtCompletion.contains (results[4].thumbnailPath));

    const auto thumbnailFolder = sandbox.getHostDataFolder().getChildFile ("Images/Favorites");
    EXPECT_EQ (results[0].thumbnailPath, thumbnailFolder.getChildFile ("Painter Warm.backup.jpg").getFullPathName());
    EXPECT_EQ (results[4].thumbnailPath, thumbnailFolder.getChildFile ("Classic.jpg").getFullPathName());

    for (const auto* line :
         { "ERROR: Invalid plugin path: Plugins/Synth.so", "ERROR: Plugin not found: /nowhere/Missing.so",
           "Looking up plugin by name: Nobody Knows" })
        EXPECT_TRUE (log.contains (line)) << line;

    EXPECT_TRUE (log.contains ("ERROR: Could not load preset: " + broken + " - Failed to parse XML: not enough input"));
    // The editor window draws a one-pixel frame around the 500 by 250 editor.
    EXPECT_TRUE (log.contains ("Captured screenshot: 502x252")) << log.joinIntoString ("\n");

    // The marker stays until the last plugin's instance is deleted.
    EXPECT_FALSE (crashMarker().exists()) << "the last plugin is still loaded";
    EXPECT_FALSE (queue->isRunning());
    // The display server takes a window off the screen in its own time, so its disappearance is
    // waited for rather than checked once.
    EXPECT_TRUE (testing_support::pumpUntil ([] { return ! testing_support::isWindowShown ("Kivrel Test Painter"); }));
}

TEST_F (ProcessingQueueTest, RecordsEachPathInTheDocumentThatHoldsTheFavoriteWhateverItsPath)
{
    // The three paths are chosen to mislead: one lies in a folder named "fx", one has "Audio" in
    // its name, and one gives no hint. Had the queue picked the document by path, an image would
    // be missing from the instrument file or the FX file would have changed.
    const auto fx = writePreset ("Presets/fx/One.kpreset", TEST_PLUGIN_VST2_PATH, "Kivrel Test VST2");
    const auto audio = writePreset ("Presets/Other/Audio Delay.kpreset", TEST_PLUGIN_VST2_PATH, "Kivrel Test VST2");
    const auto other = writePreset ("Presets/Leads/Two.kpreset", TEST_PLUGIN_VST2_PATH, "Kivrel Test VST2");

    // The instrument document holds all three, whatever their paths say.
    auto entries = loadFavorites ({}, { fx, audio, other });
    ASSERT_EQ (entries.size(), 3u);
    const auto fxBefore = testing_support::readBytes (fxFile);

    ASSERT_TRUE (runToCompletion (entries));
    ASSERT_EQ (results.size(), 3u);

    const auto onDisk = testing_support::readFavoritesOnDisk (instrumentFile);
    ASSERT_EQ (onDisk.size(), 3u);

    // The favorites on disk and the results are compared by position. That works because all three
    // come from one document and are reported in its order.
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_TRUE (results[i].success);
        EXPECT_EQ (onDisk[i].image, results[i].thumbnailPath);
    }

    EXPECT_EQ (testing_support::readBytes (fxFile), fxBefore);
}

TEST_F (ProcessingQueueTest, EveryThumbnailIsSavedAtOnceKeepingWhatTheHostChangedAndAStopLosesNothing)
{
    juce::StringArray presets;

    for (const auto* name : { "One", "Two", "Three", "Four", "Five" })
        presets.add (
            writePreset (juce::String ("Presets/FX/") + name + ".kpreset", TEST_PLUGIN_VST2_PATH, "Kivrel Test VST2"));

    // The images are read from the file on disk, not from fxDocument in memory. Only the file
    // shows whether a thumbnail was saved at once and whether what the host wrote there has
    // survived.
    const auto imagesOnDisk = [this]
    {
        juce::StringArray images;

        for (const auto& favorite : testing_support::readFavoritesOnDisk (fxFile))
            if (favorite.hasImage)
                images.add (favorite.image);

        return images;
    };
    const auto thumbnailFolder = sandbox.getHostDataFolder().getChildFile ("Images/Favorites");
    const auto thumbnailFiles = [&]
    {
        juce::StringArray files;

        for (const auto& file : thumbnailFolder.findChildFiles (juce::File::findFiles, false))
            files.add (file.getFullPathName());

        // A folder search promises no order, so the names are sorted before they are compared. The
        // lists from the document are sorted in the same way, with case counting in both.
        files.sort (false);
        return files;
    };

    // The host adds a favorite to the file on disk while the run goes on.
    queue->onResult = [&] (const Result& result)
    {
        // This callback replaces the fixture's, so it has to record the result itself. The counts
        // that trigger the host's change and the stop depend on it.
        results.push_back (result);

        if (results.size() == 1)
        {
            auto text = fxFile.loadFileAsString();
            // The document has a single group, so the replacement adds exactly one favorite. From
            // here on the file holds six favorites while the queue's document was loaded with
            // five, and a later save from memory alone would drop the sixth.
            text = text.replace ("</kvrgroup>", "<kvrpreset name=\"Added\" file=\"/host/Added.kpreset\"/></kvrgroup>");
            ASSERT_TRUE (fxFile.replaceWithText (text));
        }

        // Stop after the second thumbnail, as the user would.
        if (results.size() == 2)
            queue->stop();
    };

    queue->start (loadFavorites (presets, {}), &fxDocument, &instrumentDocument);
    // The stop comes from within onResult, while the queue is still busy with the second favorite.
    // The wait therefore asks for both the second result and the end of the run.
    ASSERT_TRUE (testing_support::pumpUntil ([this] { return results.size() == 2 && ! queue->isRunning(); }, 60000));
    // Messages that the stopped run may have posted are delivered first. The checks below would
    // otherwise pass merely because a late result or completion had not arrived yet.
    ASSERT_TRUE (testing_support::pumpPendingMessages());

    EXPECT_TRUE (completions.empty());
    ASSERT_EQ (results.size(), 2u);
    ASSERT_TRUE (results[0].success && results[1].success);

    // Exactly the two thumbnails made are named, and exist; the host's favorite is kept.
    auto named = imagesOnDisk();
    named.sort (false);
    EXPECT_EQ (named, thumbnailFiles());
    // The list is sorted by path and the results stand in run order. The two agree because the
    // finished presets are "One" and "Two", and "One.jpg" also sorts before "Two.jpg".
    EXPECT_EQ (named, juce::StringArray (results[0].thumbnailPath, results[1].thumbnailPath));
    EXPECT_TRUE (fxFile.loadFileAsString().contains ("/host/Added.kpreset"));

    // A new scan and run make the other three, under their own names.
    results.clear();
    // The earlier callback has to go before the second run: results was just cleared, so it would
    // add the host's favorite again at the first result and stop the run at the second.
    queue->onResult = [this] (const Result& result) { results.push_back (result); };
    FavoritesDocument rescanned, noInstruments;
    ASSERT_TRUE (rescanned.load (fxFile));
    auto remaining = rescanned.findPresetsNeedingThumbnails();
    // Five presets less the two with thumbnails leaves three, and the favorite the host added has
    // no image either, which makes four.
    EXPECT_EQ (remaining.size(), 4u) << "three left, and the host's own";
    queue->start (remaining, &rescanned, &noInstruments);
    ASSERT_TRUE (testing_support::pumpUntil ([this] { return ! completions.empty(); }, 60000));

    named = imagesOnDisk();
    named.sort (false);
    EXPECT_EQ (named, thumbnailFiles());
    // The run handles four favorites, but "/host/Added.kpreset" exists nowhere and gets no
    // thumbnail. Two images from the first run and three from this one make five, not six.
    EXPECT_EQ (named.size(), 5);

    // A suffix such as "_1" is given when a name is already taken. "Three_1.jpg" would mean that
    // the stopped run had left a file or a claim behind for a favorite it never finished.
    for (const auto& path : named)
        EXPECT_FALSE (juce::File (path).getFileNameWithoutExtension().endsWith ("_1")) << path;

    EXPECT_TRUE (fxFile.loadFileAsString().contains ("/host/Added.kpreset"));
}

TEST_F (ProcessingQueueTest, StartDuringARunIsIgnored)
{
    const auto first = writePreset ("Presets/FX/First.kpreset", TEST_PLUGIN_VST2_PATH, "Kivrel Test VST2");
    const auto other = writePreset ("Presets/FX/Other.kpreset", "/nowhere/Other.so", "Other");
    // Both from one load: loading the documents again would free the tree that
    // the first list's entries point into.
    const auto all = loadFavorites ({ first, other }, {});
    ASSERT_EQ (all.size(), 2u);
    const std::vector<FavoriteEntry> entries{ all[0] }, otherEntries{ all[1] };

    queue->start (entries, &fxDocument, &instrumentDocument);
    // The second list is different from the first and would fail quickly, its plugin path leading
    // nowhere. Were it accepted or queued up, it would show as a second result, as "1/1 Other", or
    // as a changed total.
    queue->start (otherEntries, &fxDocument, &instrumentDocument);

    ASSERT_TRUE (testing_support::pumpUntil ([this] { return ! completions.empty(); }, 30000));
    ASSERT_EQ (results.size(), 1u);
    EXPECT_EQ (results[0].presetFile, first);
    EXPECT_EQ (progress, (std::vector<juce::String>{ "1/1 First" }));
}

TEST_F (ProcessingQueueTest, StopDuringTheRenderWaitClosesTheWindowReleasesThePluginAndReportsNothing)
{
    const auto painter = writePreset ("Presets/FX/Painter.kpreset", TEST_PLUGIN_VST3_PATH, "Kivrel Test Painter");
    const auto entries = loadFavorites ({ painter }, {});
    const auto documentBefore = testing_support::readBytes (fxFile);

    queue->start (entries, &fxDocument, &instrumentDocument);
    // The window is shown as the render wait begins.
    ASSERT_TRUE (testing_support::pumpUntil ([] { return testing_support::isWindowShown ("Kivrel Test Painter"); }));

    queue->stop();

    EXPECT_TRUE (testing_support::pumpUntil ([] { return ! testing_support::isWindowShown ("Kivrel Test Painter"); }));
    // The marker stays until the plugin's editor and then its instance are deleted.
    EXPECT_FALSE (crashMarker().exists()) << "the plugin is still loaded";
    // stop() has already closed the run when it returns, whereas the window's disappearance above
    // depends on the display and is waited for.
    EXPECT_FALSE (queue->isRunning());

    // The run is gone: with every posted message delivered, nothing of it acts.
    ASSERT_TRUE (testing_support::pumpPendingMessages());

    EXPECT_TRUE (results.empty());
    EXPECT_TRUE (completions.empty());
    EXPECT_FALSE (log.joinIntoString ("\n").contains ("Captured screenshot"));
    EXPECT_EQ (testing_support::readBytes (fxFile), documentBefore);
    // Not even the image folder may exist: it is absent until a thumbnail is about to be saved,
    // and this run was stopped before its capture.
    EXPECT_FALSE (sandbox.getHostDataFolder().getChildFile ("Images").exists());
}

TEST_F (ProcessingQueueTest, StopDuringASideBySideRunEndsEveryWorkerAndLeavesOnlyWhatItRecorded)
{
    // The default queue from SetUp() is replaced by one that makes up to four favorites at once,
    // enough for all three below to be in progress together.
    makeQueue ({}, 4);

    // The blank editor's window stays up for seconds while it is looked at again.
    const auto entries = loadFavorites (
        { writePreset ("Presets/FX/Painter.kpreset", TEST_PLUGIN_VST3_PATH, "Kivrel Test Painter"),
          writePreset ("Presets/FX/Blank.kpreset", TEST_PLUGIN_BLANK_PATH, "Kivrel Test Blank"),
          writePreset ("Presets/FX/Wide.kpreset", TEST_PLUGIN_WIDE_PATH, "Kivrel Test Wide") },
        {});

    queue->start (entries, &fxDocument, &instrumentDocument);
    // The stop should hit a run with several workers busy, so two windows must be on the screen in
    // the same look. The third editor is not waited for, since the order in which the workers get
    // that far is not fixed.
    ASSERT_TRUE (testing_support::pumpUntil (
        []
        {
            return testing_support::isWindowShown ("Kivrel Test Painter")
                   && testing_support::isWindowShown ("Kivrel Test Blank");
        }))
        << "the editors were never shown side by side";

    queue->stop();
    EXPECT_FALSE (queue->isRunning());

    const auto host = sandbox.getHostDataFolder();
    // isRunning() is false as soon as stop() returns, but the worker processes need a while to
    // end. The checks on windows, markers and files below are meaningful only once no worker is
    // left to change them.
    EXPECT_TRUE (testing_support::pumpUntil ([&] { return testing_support::findWorkerProcesses (host).isEmpty(); },
                                             30000));
    ASSERT_TRUE (testing_support::pumpPendingMessages());

    for (const auto* title : { "Kivrel Test Painter", "Kivrel Test Blank", "Kivrel Test Wide" })
        EXPECT_FALSE (testing_support::isWindowShown (title)) << title;

    EXPECT_TRUE (host.findChildFiles (juce::File::findFiles, false, "ThumbnailGenerator-Loading*").isEmpty());
    EXPECT_TRUE (completions.empty());

    // A favorite finished before the stop keeps its thumbnail, recorded; no
    // other thumbnail is left.
    juce::StringArray recorded, written;

    for (const auto& onDisk : testing_support::readFavoritesOnDisk (fxFile))
        if (onDisk.hasImage)
            recorded.add (onDisk.image);

    // The whole Images folder is searched with its subfolders and for every kind of file, so a
    // half-written or temporary file counts as left over too. If the folder was never made the
    // search finds nothing, which matches an empty recorded list.
    for (const auto& file : host.getChildFile ("Images").findChildFiles (juce::File::findFiles, true, "*"))
        written.add (file.getFullPathName());

    recorded.sort (false);
    written.sort (false);
    EXPECT_EQ (written, recorded) << fxFile.loadFileAsString();
    // How many favorites finish before the stop depends on the machine, so no number is fixed.
    // What must hold is that results, recorded images and files agree: a favorite is either
    // complete in all three or present in none.
    EXPECT_EQ ((int) results.size(), recorded.size());
}

TEST_F (ProcessingQueueTest, ADelayedStepOfAStoppedRunNeverActsOnTheNextRun)
{
    const auto first = writePreset ("Presets/FX/A.kpreset", "/nowhere/A.so", "A");
    const auto second = writePreset ("Presets/FX/B.kpreset", "/nowhere/B.so", "B");
    const auto entries = loadFavorites ({ first, second }, {});

    // The first favorite fails at once and schedules the next step 100 ms later;
    // stop and start again before that step comes due.
    queue->start (entries, &fxDocument, &instrumentDocument);
    // No message has been pumped yet, so this result was reported from within start(). That is
    // what makes the test exact: the next step is certain to be still pending when stop() is
    // called.
    ASSERT_EQ (results.size(), 1u);
    queue->stop();
    // The records are cleared between stop() and the second start(), not after it, because the
    // second run also reports its first favorite before start() returns.
    progress.clear();
    results.clear();
    queue->start (entries, &fxDocument, &instrumentDocument);

    ASSERT_TRUE (testing_support::pumpUntil ([this] { return ! completions.empty(); }));
    EXPECT_EQ (progress, (std::vector<juce::String>{ "1/2 A", "2/2 B" }));
    ASSERT_EQ (results.size(), 2u);
    // One completion with two failures belongs to the second run alone. A step left over from the
    // first run would show as a repeated or early "2/2 B", a third result or a second completion.
    EXPECT_EQ (completions, (std::vector<std::pair<int, int>>{ { 0, 2 } }));
}

TEST_F (ProcessingQueueTest, AStoppedRunIgnoresItsPluginLoadOutcomeWhenItArrives)
{
    const auto painter = writePreset ("Presets/FX/Painter.kpreset", TEST_PLUGIN_VST3_PATH, "Kivrel Test Painter");
    const auto entries = loadFavorites ({ painter }, {});

    // loadPlugin runs inside start; its outcome is posted. Stop before it is
    // delivered: the run goes on, with nothing reported and no editor shown yet.
    queue->start (entries, &fxDocument, &instrumentDocument);
    // These three checks establish the moment under test: the run has begun, nothing is reported
    // and no editor is up. They hold because the message loop has not run since start(). If one
    // fails, the stop below would test some later stage instead.
    ASSERT_TRUE (queue->isRunning());
    ASSERT_TRUE (results.empty());
    ASSERT_FALSE (testing_support::isWindowShown ("Kivrel Test Painter"));
    queue->stop();
    ASSERT_TRUE (testing_support::pumpPendingMessages());

    EXPECT_TRUE (testing_support::pumpUntil ([] { return ! testing_support::isWindowShown ("Kivrel Test Painter"); }));
    EXPECT_FALSE (queue->isRunning());
    EXPECT_TRUE (results.empty());
    EXPECT_TRUE (completions.empty());
}

TEST_F (ProcessingQueueTest, RefusesExcludedPluginsAndReportsAFolderInTheWayOfTheThumbnail)
{
    // The system's own words for opening a folder as a file to write.
#if JUCE_WINDOWS
    const juce::String folderInTheWayReason ("Access denied.");
#else
    const juce::String folderInTheWayReason ("Is a directory");
#endif

    const auto excluded = writePreset ("Presets/FX/Crashy.kpreset", TEST_PLUGIN_VST2_PATH, "Kivrel Test VST2");
    const auto blocked = writePreset ("Presets/FX/Blocked.kpreset", TEST_PLUGIN_VST2_PATH, "Kivrel Test VST2");
    const auto listFile = sandbox.getHostDataFolder().getChildFile ("Plugin-Exclude-List.txt");

    // The list is read at start-up: a fresh queue finds the entry.
    ASSERT_TRUE (listFile.getParentDirectory().createDirectory());
    ASSERT_TRUE (listFile.replaceWithText (juce::String (TEST_PLUGIN_VST2_PATH) + "\n"));
    // Calling TearDown() and SetUp() by hand replaces the queue but keeps the sandbox, so the new
    // queue starts up in the same host data folder and finds the list just written.
    TearDown();
    SetUp();
    auto entries = loadFavorites ({ excluded }, {});
    ASSERT_TRUE (runToCompletion (entries));

    ASSERT_EQ (results.size(), 1u);
    EXPECT_EQ (results[0].errorMessage, "Plugin is in exclude list (previously crashed)");

    // A fresh queue without the exclusion, and a folder where the thumbnail goes.
    listFile.deleteFile();
    TearDown();
    // results is cleared because its size is checked again, and completions because
    // runToCompletion() would otherwise return at once on the completion of the run before.
    results.clear();
    completions.clear();
    SetUp();
    // The folder has the very name the thumbnail would get. The expected message names
    // "Blocked.jpg" and not "Blocked_1.jpg", so the queue tries that path, fails on it and does
    // not move on to another name.
    sandbox.getHostDataFolder().getChildFile ("Images/Favorites/Blocked.jpg").createDirectory();

    ASSERT_TRUE (runToCompletion (loadFavorites ({ blocked }, {})));
    ASSERT_EQ (results.size(), 1u);
    EXPECT_FALSE (results[0].success);
    EXPECT_EQ (results[0].errorMessage,
               "Failed to save thumbnail: "
                   + sandbox.getHostDataFolder().getChildFile ("Images/Favorites/Blocked.jpg").getFullPathName() + " - "
                   + folderInTheWayReason);
}

TEST_F (ProcessingQueueTest, AFavoriteTheHostRemovedOrGaveAnotherImageDuringTheRunFailsAndKeepsItsThumbnail)
{
    const auto painter = writePreset ("Presets/FX/Painter.kpreset", TEST_PLUGIN_VST3_PATH, "Kivrel Test Painter");
    const auto removed = writePreset ("Presets/FX/Removed.kpreset", TEST_PLUGIN_VST2_PATH, "Kivrel Test VST2");
    const auto reimaged = writePreset ("Presets/Synths/Reimaged.kpreset", TEST_PLUGIN_VST2_PATH, "Kivrel Test VST2");
    // The painter preset appears twice in the FX document. The queue has to tell the two favorites
    // apart by more than their preset file, above all once the one between them has gone from the
    // file on disk.
    const auto entries = loadFavorites ({ painter, removed, painter }, { reimaged });
    ASSERT_EQ (entries.size(), 4u);

    // The host saves its documents after the scan: one favorite gone, one with an image of its own.
    const auto hostFx = "<favorites><kvrgroup><kvrpreset file=\"" + painter + "\"/>\n<kvrpreset file=\"" + painter
                        + "\" rating='4'/></kvrgroup></favorites>";
    const auto hostInstruments = "<favorites><kvrgroup><kvrpreset file=\"" + reimaged
                                 + "\" image=\"/host/Reimaged.jpg\"/></kvrgroup></favorites>";
    // The nullptr keeps the line ending as written; by default JUCE would turn the "\n" between
    // the favorites into "\r\n", and the exact comparison at the end would fail. The instrument
    // text has no line break and needs no such care.
    ASSERT_TRUE (fxFile.replaceWithText (hostFx, false, false, nullptr));
    ASSERT_TRUE (instrumentFile.replaceWithText (hostInstruments));

    ASSERT_TRUE (runToCompletion (entries));
    EXPECT_EQ (completions.front(), std::make_pair (2, 2)) << "the two whose image was not recorded are failures";
    ASSERT_EQ (results.size(), 4u);

    const auto folder = sandbox.getHostDataFolder().getChildFile ("Images/Favorites");
    // Builds the expected message from the reason and the preset's name. For "Removed" it is the
    // reason, then ", so its thumbnail", the full path of Removed.jpg and "was kept but not
    // recorded".
    const auto keptButNotRecorded = [&] (const juce::String& preset, const juce::String& why)
    {
        return why + ", so its thumbnail " + folder.getChildFile (preset + ".jpg").getFullPathName()
               + " was kept but not recorded";
    };

    EXPECT_TRUE (results[0].success);
    EXPECT_TRUE (results[2].success);
    EXPECT_NE (results[0].thumbnailPath, results[2].thumbnailPath) << "the same preset twice gets two images";
    EXPECT_FALSE (results[1].success);
    EXPECT_EQ (results[1].errorMessage, keptButNotRecorded ("Removed", "The favorite is no longer in FXFavorites.xml"));
    EXPECT_FALSE (results[3].success);
    EXPECT_EQ (results[3].errorMessage,
               keptButNotRecorded ("Reimaged", "The favorite was given another image in InstFavorites.xml since the "
                                               "scan (/host/Reimaged.jpg)"));
    EXPECT_TRUE (folder.getChildFile ("Removed.jpg").existsAsFile());
    EXPECT_TRUE (folder.getChildFile ("Reimaged.jpg").existsAsFile());

    // The host's documents, with the two images of the favorites that are still there and nothing else.
    EXPECT_EQ (fxFile.loadFileAsString(), "<favorites><kvrgroup><kvrpreset file=\"" + painter + "\" image=\""
                                              + results[0].thumbnailPath + "\"/>\n<kvrpreset file=\"" + painter
                                              + "\" rating='4' image='" + results[2].thumbnailPath
                                              + "'/></kvrgroup></favorites>");
    // The instrument document had nothing recorded in it, so it must read exactly as the host
    // wrote it, with the host's own image still in place. In the FX text above, the new image
    // attribute even follows the quotes of the attribute before it: double after file, single
    // after rating='4'.
    EXPECT_EQ (instrumentFile.loadFileAsString(), hostInstruments);
    EXPECT_TRUE (queue->getUnsavedDocuments().isEmpty());
}

TEST_F (ProcessingQueueTest, AFullOrReadOnlyDiskFailsEachFavoriteWithTheReasonAndRecordsNothingThatIsNotWhole)
{
    const auto host = sandbox.getHostDataFolder();
    const auto thumbnails = host.getChildFile ("Images/Favorites");
    // Its editor's JPEG outgrows any file stream buffer; the painter's is small.
    const auto speckle = writePreset ("Presets/FX/Speckle.kpreset", TEST_PLUGIN_SPECKLE_PATH, "Kivrel Test Speckle");
    // The two sizes meet a full disk at different moments. A large picture fails while it is being
    // written, but a small one can sit in the stream's buffer until it is flushed, so an error
    // that appears only then must be noticed too.
    const auto painter = writePreset ("Presets/Synths/Painter.kpreset", TEST_PLUGIN_VST3_PATH, "Kivrel Test Painter");

    // In the first case just the thumbnail folder is on the small file system, so the documents
    // could still be written. In the other two everything is on it, and a document save would fail
    // as well if one were attempted.
    const struct
    {
        const char* situation;
        bool wholeDataFolder, readOnly;
        const char* reason;
    } cases[] = {
        { "the thumbnail folder is full", false, false, "No space left on device" },
        { "the data folder is full", true, false, "No space left on device" },
        { "the data folder is read-only", true, true, "Read-only file system" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.situation);
        testing_support::SmallFileSystem fileSystem (c.wholeDataFolder ? host : thumbnails, 256 * 1024);

        // GTEST_SKIP returns from the whole test, so the remaining cases are not tried either: a
        // system that cannot mount one small file system cannot mount the next.
        if (! fileSystem.isMounted())
            GTEST_SKIP() << "a small file system cannot be made here: " << fileSystem.getProblem();

        // The queue is replaced after the mount, so that its start-up and all its files belong to
        // the new file system and not to the folder that the mount now hides.
        TearDown();
        results.clear();
        completions.clear();
        log.clear();
        SetUp();

        const auto entries = loadFavorites ({ speckle }, { painter });
        ASSERT_EQ (entries.size(), 2u);
        const auto fxBefore = testing_support::readBytes (fxFile);
        const auto instrumentBefore = testing_support::readBytes (instrumentFile);
        // The disk is filled or made read-only only after the presets and documents are written
        // and their bytes read. Done earlier, the test could not set up its own files.
        ASSERT_TRUE (c.readOnly ? fileSystem.makeReadOnly() : fileSystem.fillLeavingFree (0));

        ASSERT_TRUE (runToCompletion (entries)) << "the run did not complete";
        EXPECT_EQ (completions.front(), std::make_pair (0, 2));

        ASSERT_EQ (results.size(), 2u);

        for (const auto& result : results)
        {
            SCOPED_TRACE (result.presetName);
            EXPECT_FALSE (result.success);
            EXPECT_TRUE (result.thumbnailPath.isEmpty());
            EXPECT_EQ (result.errorMessage, "Failed to save thumbnail: "
                                                + thumbnails.getChildFile (result.presetName + ".jpg").getFullPathName()
                                                + " - " + c.reason);
        }

        // The pattern covers any JPEG, including one with a suffix such as "_1", so a failed save
        // that was retried under another name would be found too.
        EXPECT_TRUE (thumbnails.findChildFiles (juce::File::findFiles, false, "*.jpg").isEmpty())
            << "a partial thumbnail was left behind";

        // Here the documents in memory are checked, while the byte comparisons below check the
        // files. A path kept in memory alone would reach the disk with the next save that
        // succeeds.
        for (const auto* document : { &fxDocument, &instrumentDocument })
            for (const auto& entry : document->findPresetsNeedingThumbnails())
                EXPECT_EQ (entry.imagePath, "") << "a thumbnail that is not whole was recorded";

        // Nothing was recorded, so neither document is written, full disk or not.
        EXPECT_TRUE (queue->getUnsavedDocuments().isEmpty());
        EXPECT_FALSE (log.joinIntoString ("\n").contains ("Could not save"));
        EXPECT_EQ (testing_support::readBytes (fxFile), fxBefore);
        EXPECT_EQ (testing_support::readBytes (instrumentFile), instrumentBefore);
    }
}

TEST_F (ProcessingQueueTest, APresetWhoseStateCannotBeDecodedWarnsThatTheThumbnailShowsTheDefaultState)
{
    // The state text claims 9999 bytes but carries just "ABCD" for them, so decoding has to fail
    // on the length. The plugin itself is fine, which leaves the state as the one thing that goes
    // wrong.
    const auto garbled =
        writePreset ("Presets/FX/Garbled.kpreset", TEST_PLUGIN_VST3_PATH, "Kivrel Test Painter", "x.9999.ABCD");
    ASSERT_TRUE (runToCompletion (loadFavorites ({ garbled }, {})));

    EXPECT_TRUE (log.contains ("WARNING: The saved state of preset Garbled could not be decoded (the byte count 9999 "
                               "is more than the text holds); the thumbnail shows the plugin's default state"))
        << log.joinIntoString ("\n");
    ASSERT_EQ (results.size(), 1u);
    EXPECT_TRUE (results[0].success) << "the default state still makes a thumbnail";
}

namespace
{
using namespace std::chrono_literals;

// Short enough for a test, long enough for every step of the test plugins on a
// loaded machine in the sanitizer build.
const RunTiming::StepLimits shortLimits{ 60s, 8s };
} // namespace

#if ! JUCE_WINDOWS
TEST_F (ProcessingQueueTest, AMachineThatStandsStillLongerThanTheLimitDuringARenderExcludesNothing)
{
    makeQueue (shortLimits);
    const auto painter = writePreset ("Presets/FX/Painter.kpreset", TEST_PLUGIN_VST3_PATH, "Kivrel Test Painter");
    queue->start (loadFavorites ({ painter }, {}), &fxDocument, &instrumentDocument);
    ASSERT_TRUE (testing_support::pumpUntil ([] { return testing_support::isWindowShown ("Kivrel Test Painter"); }));

    // Every process of the tool stops for twice the limit, as in a laptop's
    // sleep: the worker, and this process's message thread, which runs the queue.
    const auto workers = testing_support::findWorkerProcesses (sandbox.getHostDataFolder());
    // Without a worker in the list the two loops below would do nothing, and the test would pass
    // without any process having been stopped.
    ASSERT_FALSE (workers.isEmpty());

    for (const auto id : workers)
        ::kill (id, SIGSTOP);

    // Twice the 8-second limit makes 16 seconds in which the workers stand still. Sleeping here
    // also blocks the message loop, so the queue cannot look at the time either. That sets this
    // test apart from the next one, where the queue keeps running and the silence counts against
    // the plugin.
    std::this_thread::sleep_for (shortLimits.other * 2);

    for (const auto id : workers)
        ::kill (id, SIGCONT);

    ASSERT_TRUE (testing_support::pumpUntil ([this] { return ! completions.empty(); }, 60000))
        << log.joinIntoString ("\n");
    ASSERT_EQ (results.size(), 1u);
    // The run was already rendering when it was stopped and must still end with a thumbnail.
    // Counting the pause as the plugin's time would give a failure and an entry in the exclude
    // list instead.
    EXPECT_TRUE (results[0].success) << results[0].errorMessage << "\n" << log.joinIntoString ("\n");
    EXPECT_FALSE (sandbox.getHostDataFolder().getChildFile ("Plugin-Exclude-List.txt").exists());
}

TEST_F (ProcessingQueueTest, AWorkerThatStandsStillWhileTheToolRunsIsEndedAndItsPluginExcluded)
{
    makeQueue (shortLimits);
    const auto painter = writePreset ("Presets/FX/Painter.kpreset", TEST_PLUGIN_VST3_PATH, "Kivrel Test Painter");
    queue->start (loadFavorites ({ painter }, {}), &fxDocument, &instrumentDocument);
    ASSERT_TRUE (testing_support::pumpUntil ([] { return testing_support::isWindowShown ("Kivrel Test Painter"); }));

    // Only the workers are stopped. The wait below keeps this process's message loop going, so the
    // queue sees time pass with no sign of life from the worker, and there is no gap in its own
    // running to excuse it.
    for (const auto id : testing_support::findWorkerProcesses (sandbox.getHostDataFolder()))
        ::kill (id, SIGSTOP);

    ASSERT_TRUE (testing_support::pumpUntil ([this] { return ! completions.empty(); }, 60000))
        << log.joinIntoString ("\n");
    ASSERT_EQ (results.size(), 1u);
    EXPECT_FALSE (results[0].success);
    // Stopped as its window showed: while it opened its editor or rendered it.
    EXPECT_TRUE (results[0].errorMessage.matchesWildcard (
        "Kivrel Test Painter (*) did not respond for 8 seconds while * its editor; added to the exclude list", false))
        << results[0].errorMessage;
    EXPECT_EQ (sandbox.getHostDataFolder().getChildFile ("Plugin-Exclude-List.txt").loadFileAsString(),
               juce::String (TEST_PLUGIN_VST3_PATH) + "\n");
    // A process held by SIGSTOP does not act on an ordinary request to terminate until it is
    // continued, and nothing in this test continues it. An empty list therefore shows that the
    // worker was ended for good and not left standing.
    EXPECT_TRUE (testing_support::findWorkerProcesses (sandbox.getHostDataFolder()).isEmpty());
}

TEST_F (ProcessingQueueTest, AWorkerThatNeverTakesItsJobFailsItsFavoriteWithoutBlamingThePlugin)
{
    makeQueue (shortLimits);
    const auto first = writePreset ("Presets/FX/First.kpreset", TEST_PLUGIN_VST3_PATH, "Kivrel Test Painter");
    const auto second = writePreset ("Presets/FX/Second.kpreset", TEST_PLUGIN_VST3_PATH, "Kivrel Test Painter");
    queue->start (loadFavorites ({ first, second }, {}), &fxDocument, &instrumentDocument);

    // The worker for the second favorite starts while the first renders; it
    // is stopped before it is given its job (the newest process has the
    // highest id in the test's own process namespace).
    juce::Array<int> workers;
    // Two workers must exist at the same moment: one rendering the first favorite and one waiting
    // for the second. Stopping a process any earlier could hit the wrong one, and any later the
    // second might already have its job.
    ASSERT_TRUE (testing_support::pumpUntil (
        [&]
        {
            workers = testing_support::findWorkerProcesses (sandbox.getHostDataFolder());
            return workers.size() == 2;
        }));
    workers.sort();
    ::kill (workers.getLast(), SIGSTOP);

    ASSERT_TRUE (testing_support::pumpUntil ([this] { return ! completions.empty(); }, 60000))
        << log.joinIntoString ("\n");
    ASSERT_EQ (results.size(), 2u);
    EXPECT_TRUE (results[0].success) << results[0].errorMessage;
    // A worker without a job has loaded no plugin, so the message names the process and not the
    // plugin, and the exclude list stays empty. Both favorites use the same plugin, which has just
    // worked for the first one.
    EXPECT_EQ (results[1].errorMessage, "The worker process did not take its job within 8 seconds");
    EXPECT_FALSE (sandbox.getHostDataFolder().getChildFile ("Plugin-Exclude-List.txt").exists());
    EXPECT_TRUE (testing_support::findWorkerProcesses (sandbox.getHostDataFolder()).isEmpty());
}
#endif

TEST_F (ProcessingQueueTest, APluginThatNeverFinishesLoadingHasTheLoadingLimitAndIsExcluded)
{
    // The two limits are far apart on purpose: 3 seconds for loading and 60 for the other steps.
    // The "3 seconds" in the expected message can then come from the loading limit alone.
    makeQueue ({ 3s, 60s });
    const auto hang = writePreset ("Presets/FX/Hang.kpreset", TEST_PLUGIN_HANG_PATH, "Kivrel Test Hang");

    ASSERT_TRUE (runToCompletion (loadFavorites ({ hang }, {})));
    ASSERT_EQ (results.size(), 1u);
    EXPECT_EQ (results[0].errorMessage, "Kivrel Test Hang (" + juce::String (TEST_PLUGIN_HANG_PATH)
                                            + ") did not respond for 3 seconds while loading; added to the exclude list");
}

TEST_F (ProcessingQueueTest, ANewThumbnailNeverTakesAPathThatAnotherFavoriteNamesEvenWhenItsFileIsMissing)
{
    // "Init" has no image and comes first; the second favorite names a missing
    // Init.jpg of its own, of another plugin.
    const auto init = writePreset ("Presets/FX/Init.kpreset", TEST_PLUGIN_VST3_PATH, "Kivrel Test Painter");
    const auto other = writePreset ("Presets/FX/Other.kpreset", TEST_PLUGIN_VST2_PATH, "Kivrel Test VST2");
    const auto folder = sandbox.getHostDataFolder().getChildFile ("Images/Favorites");
    const auto named = folder.getChildFile ("Init.jpg");
    ASSERT_TRUE (sandbox.getHostDataFolder().createDirectory());
    // The document is written by hand because loadFavorites() writes no image attributes, and this
    // test depends on one that names a file which does not exist.
    ASSERT_TRUE (fxFile.replaceWithText ("<favorites><kvrgroup><kvrpreset file=\"" + init
                                         + "\"/><kvrpreset file=\"" + other + "\" image=\""
                                         + named.getFullPathName() + "\"/></kvrgroup></favorites>"));
    ASSERT_TRUE (fxDocument.load (fxFile).wasOk());
    const auto entries = fxDocument.findPresetsNeedingThumbnails();
    // Both favorites need a thumbnail: the first names no image, and the image that the second
    // names is missing from the disk.
    ASSERT_EQ (entries.size(), 2u);

    // Both entries come from the FX document, so the run is given no instrument document at all.
    queue->start (entries, &fxDocument, nullptr);
    ASSERT_TRUE (testing_support::pumpUntil ([this] { return ! completions.empty(); }, 60000));

    ASSERT_EQ (results.size(), 2u);
    EXPECT_TRUE (results[0].success && results[1].success);
    // Init.jpg does not exist when the first favorite is saved, so a look at the disk alone would
    // call the name free. It is reserved by the second favorite, hence "Init_1.jpg" here, while
    // the second gets the path it already named and not "Other.jpg".
    EXPECT_EQ (results[0].thumbnailPath, folder.getChildFile ("Init_1.jpg").getFullPathName());
    EXPECT_EQ (results[1].thumbnailPath, named.getFullPathName());

    // Each file holds its own plugin's picture.
    const auto vst2Thumbnail = juce::ImageFileFormat::loadFrom (named);
    ASSERT_TRUE (vst2Thumbnail.isValid());
    testing_support::expectVst2Blocks (vst2Thumbnail, vst2_pictures::testVst2, "the VST2 picture at its own path");
    // The paths alone would not reveal a swap or an overwrite. The block check above ties Init.jpg
    // to the VST2 plugin, and this one shows that the painter's file has other contents.
    EXPECT_NE (testing_support::readBytes (named), testing_support::readBytes (folder.getChildFile ("Init_1.jpg")));
}

TEST_F (ProcessingQueueTest, APluginExcludedDuringTheRunIsNotLoadedAgainWhenAFavoriteFindsItByName)
{
    // The cache knows the plugin, so that the second favorite finds it by name;
    // the worker for that favorite starts while the first one runs.
    const juce::String crasher (TEST_PLUGIN_CRASH_ON_EDITOR_PATH);
    juce::VSTPluginFormat vst;
    juce::KnownPluginList cache;

    for (const auto& description : plugin_hosting::findTypes (vst, crasher))
        cache.addType (description);

    ASSERT_TRUE (sandbox.getHostDataFolder().createDirectory());
    ASSERT_TRUE (cache.createXml()->writeTo (sandbox.getHostDataFolder().getChildFile ("scannedplugins.xml")));
    // A new queue is needed because the one from SetUp() did its start-up before the cache file
    // existed.
    makeQueue();

    // The report is opened after the scan above, which may itself create instances of the plugin.
    // The count at the end is then about the run alone.
    const ScopedPluginReport report;
    const auto byPath = writePreset ("Presets/FX/ByPath.kpreset", crasher, "Kivrel Test Crash On Editor");
    // The plugin path is empty, so the name is all the queue has to find the plugin by. The cache
    // leads it to the same file that the first favorite names directly.
    const auto byName = writePreset ("Presets/FX/ByName.kpreset", {}, "KivrelTestCrashOnEditor");

    ASSERT_TRUE (runToCompletion (loadFavorites ({ byPath, byName }, {})));
    ASSERT_EQ (results.size(), 2u);
    EXPECT_TRUE (results[0].errorMessage.endsWith ("crashed while opening its editor; added to the exclude list"))
        << results[0].errorMessage;
    EXPECT_EQ (results[1].errorMessage, "Plugin is in exclude list (previously crashed)");

    auto creations = 0;

    for (const auto& line : report.readLines())
        if (line.startsWith ("created Kivrel Test Crash On Editor "))
            ++creations;

    // The one creation belongs to the first favorite, which crashed. The error message alone would
    // not prove this: a second creation would mean that the plugin was loaded again before it was
    // refused.
    EXPECT_EQ (creations, 1) << report.readLines().joinIntoString ("\n");
}

TEST_F (ProcessingQueueTest, FavoritesMadeSideBySideEachShowTheirOwnPluginNeverOverlapAndAreToldInOrder)
{
    // Up to four at once for five favorites, so the last has to wait for a place to come free
    // while the others are in progress.
    makeQueue ({}, 4);

    struct Favorite
    {
        const char* name;
        juce::String pluginPath, pluginName;
        juce::uint32 bandColour = 0; // the painter's, or 0 for a VST2 test plugin
        const vst2_pictures::Picture* picture = nullptr;
    };

    // The painter comes twice, at positions 1 and 4, with different band colours. A mix-up between
    // the two would leave every block correct and show just in the band.
    const Favorite favorites[] = {
        { "Painter Orange", TEST_PLUGIN_VST3_PATH, "Kivrel Test Painter", 0xffff8000u },
        { "Classic", TEST_PLUGIN_VST2_PATH, "Kivrel Test VST2", 0, &vst2_pictures::testVst2 },
        { "Wide", TEST_PLUGIN_WIDE_PATH, "Kivrel Test Wide", 0, &vst2_pictures::testWide },
        { "Painter Blue", TEST_PLUGIN_VST3_PATH, "Kivrel Test Painter", 0xff0080ffu },
        { "Speckle", TEST_PLUGIN_SPECKLE_PATH, "Kivrel Test Speckle", 0, &vst2_pictures::testSpeckle },
    };

    juce::StringArray presets;

    for (const auto& favorite : favorites)
        presets.add (writePreset ("Presets/FX/" + juce::String (favorite.name) + ".kpreset", favorite.pluginPath,
                                  favorite.pluginName,
                                  favorite.bandColour != 0
                                      ? testing_support::makePainterMemoryBlockText (favorite.bandColour)
                                      : juce::String()));

    // Watches the editor windows on the screen as the run goes: one plugin's
    // favorites are made one at a time, so each title names one window.
    size_t mostShownAtOnce = 0;
    juce::StringArray overlaps;

    queue->start (loadFavorites (presets, {}), &fxDocument, &instrumentDocument);
    ASSERT_TRUE (testing_support::pumpUntil (
        [&]
        {
            // This body runs each time pumpUntil() tests its condition, so the screen is sampled
            // again and again until the run completes. It returns true only for the completion;
            // overlaps are collected and judged after the run.
            std::vector<juce::Rectangle<int>> shown;

            for (const auto* title : { "Kivrel Test Painter", "Kivrel Test VST2", "Kivrel Test Wide",
                                       "Kivrel Test Speckle" })
                if (const auto bounds = testing_support::findWindowBounds (title); ! bounds.isEmpty())
                    shown.push_back (bounds);

            mostShownAtOnce = std::max (mostShownAtOnce, shown.size());

            // With j below i each pair of windows is compared once per look and no window with
            // itself. The same overlap would turn up in many looks in a row, so it is added just
            // once.
            for (size_t i = 0; i < shown.size(); ++i)
                for (size_t j = 0; j < i; ++j)
                    if (shown[i].intersects (shown[j]))
                        overlaps.addIfNotAlreadyThere (shown[i].toString() + " over " + shown[j].toString());

            return ! completions.empty();
        },
        120000));

    // Guards the overlap check below, which would pass without proving anything if the editors had
    // been shown one after another.
    EXPECT_GE (mostShownAtOnce, 2u) << "the editors were never shown side by side";
    EXPECT_TRUE (overlaps.isEmpty()) << overlaps.joinIntoString ("\n");

    // Told in the list's order, each favorite as a whole.
    EXPECT_EQ (progress, (std::vector<juce::String>{ "1/5 Painter Orange", "2/5 Classic", "3/5 Wide",
                                                     "4/5 Painter Blue", "5/5 Speckle" }));
    ASSERT_EQ (results.size(), std::size (favorites));
    EXPECT_EQ (completions.front(), std::make_pair (5, 0));

    // Keyed by preset file, so that each image is looked up for its own favorite. With several
    // workers finishing in any order, a path saved under the wrong favorite would still leave the
    // right set of images in the file.
    std::map<juce::String, juce::String> recorded; // preset file -> image

    for (const auto& onDisk : testing_support::readFavoritesOnDisk (fxFile))
        recorded[onDisk.file] = onDisk.image;

    for (size_t i = 0; i < results.size(); ++i)
    {
        const auto& favorite = favorites[i];
        SCOPED_TRACE (favorite.name);
        ASSERT_TRUE (results[i].success) << results[i].errorMessage;
        EXPECT_EQ (results[i].presetFile, presets[(int) i]);
        EXPECT_EQ (juce::File (results[i].thumbnailPath).getFileNameWithoutExtension(), favorite.name);
        EXPECT_EQ (recorded[presets[(int) i]], results[i].thumbnailPath) << "recorded in another favorite";

        const auto thumbnail = juce::ImageFileFormat::loadFrom (juce::File (results[i].thumbnailPath));
        ASSERT_TRUE (thumbnail.isValid());

        if (favorite.picture != nullptr)
        {
            testing_support::expectVst2Blocks (thumbnail, *favorite.picture, favorite.name);
            continue;
        }

        expectPainterPicture (thumbnail, favorite.bandColour);
    }

    // Each favorite's lines come together: its capture line before the next favorite's first.
    const auto wideCapture = log.indexOf ("Captured screenshot: 1002x502");
    // Wide's editor is 1000 by 500, and the one-pixel frame on every side makes the capture
    // 1002x502, a size that identifies its line. indexOf() gives -1 for a missing line, in which
    // case the loop below would check nothing.
    ASSERT_GE (wideCapture, 0) << log.joinIntoString ("\n");

    for (int i = 0; i < wideCapture; ++i)
        EXPECT_FALSE (log[i].contains ("Painter Blue")) << log[i];

    EXPECT_FALSE (crashMarker().exists());
    EXPECT_TRUE (testing_support::pumpUntil (
        [] { return ! testing_support::isWindowShown ("Kivrel Test Painter")
                    && ! testing_support::isWindowShown ("Kivrel Test Wide"); }));
}

TEST_F (ProcessingQueueTest, ACrasherAndAHangingPluginAmongFavoritesMadeSideBySideCostOnlyTheirOwnFavorites)
{
    // Loading has 3 seconds and every other step 8, so the plugin that hangs while loading is
    // given up after 3. The four favorites can all be in progress at once, which puts the two good
    // ones next to the two bad ones.
    makeQueue ({ 3s, 8s }, 4);
    const auto painter = writePreset ("Presets/FX/Painter.kpreset", TEST_PLUGIN_VST3_PATH, "Kivrel Test Painter");
    const auto crasher =
        writePreset ("Presets/FX/Crasher.kpreset", TEST_PLUGIN_CRASH_ON_EDITOR_PATH, "Kivrel Test Crash On Editor");
    const auto hang = writePreset ("Presets/FX/Hang.kpreset", TEST_PLUGIN_HANG_PATH, "Kivrel Test Hang");
    const auto classic = writePreset ("Presets/FX/Classic.kpreset", TEST_PLUGIN_VST2_PATH, "Kivrel Test VST2");

    ASSERT_TRUE (runToCompletion (loadFavorites ({ painter, crasher, hang, classic }, {}), 120000))
        << log.joinIntoString ("\n");
    ASSERT_EQ (results.size(), 4u);

    EXPECT_TRUE (results[0].success) << results[0].errorMessage;
    EXPECT_TRUE (results[1].errorMessage.endsWith ("crashed while opening its editor; added to the exclude list"))
        << results[1].errorMessage;
    EXPECT_TRUE (results[2].errorMessage.endsWith ("did not respond for 3 seconds while loading; added to the exclude list"))
        << results[2].errorMessage;
    EXPECT_TRUE (results[3].success) << results[3].errorMessage;

    // The file ends with a line break, which fromLines() would turn into an extra empty line;
    // trimEnd() removes it so that the count is the number of plugins. No order is checked, since
    // it depends on whether the crash or the hang is noticed first.
    const auto excluded = juce::StringArray::fromLines (
        sandbox.getHostDataFolder().getChildFile ("Plugin-Exclude-List.txt").loadFileAsString().trimEnd());
    EXPECT_EQ (excluded.size(), 2) << excluded.joinIntoString ("\n");
    EXPECT_TRUE (excluded.contains (TEST_PLUGIN_CRASH_ON_EDITOR_PATH));
    EXPECT_TRUE (excluded.contains (TEST_PLUGIN_HANG_PATH));

    // Nothing of the run is left: no worker, no crash marker of any of them.
    EXPECT_TRUE (testing_support::pumpUntil (
        [this] { return testing_support::findWorkerProcesses (sandbox.getHostDataFolder()).isEmpty(); }, 30000));
    EXPECT_TRUE (sandbox.getHostDataFolder()
                     .findChildFiles (juce::File::findFiles, false, "ThumbnailGenerator-Loading*")
                     .isEmpty());
}

namespace
{
/** A window of the test's own over the whole screen, below the editors, full
    of fine detail: what an editor's window appears over.
*/
class DetailedBackdrop final : public juce::DocumentWindow
{
public:
    DetailedBackdrop()
        : DocumentWindow ("Backdrop", juce::Colours::black, 0, true)
    {
        setUsingNativeTitleBar (false);
        // With no native title bar and a height of 0 for JUCE's own, the pattern drawn in paint()
        // reaches over the whole window. A plain strip at the top could otherwise end up behind an
        // editor.
        setTitleBarHeight (0);
        setBounds (PluginEditorWindow::getScreenArea());
        setVisible (true);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colours::black);
        g.setColour (juce::Colours::lightgrey);

        // Rows are 16 pixels apart and blocks 24 pixels apart, each 9 by 7. Every row is shifted
        // by (y / 16) % 5 pixels: 0 at y = 0, 4 at y = 64 and 0 again at y = 80. Wherever a window
        // covers this, there is detail behind it, so what shows through is not mistaken for a
        // blank picture.
        for (int y = 0; y < getHeight(); y += 16)
            for (int x = 0; x < getWidth(); x += 24)
                g.fillRect (x + (y / 16) % 5, y + 3, 9, 7);
    }
};
} // namespace

TEST_F (ProcessingQueueTest, AnEditorIsOpenedOnceAndStaysOpenUntilItsPictureIsTaken)
{
    // A VST2 host closes a plugin's editor while its window is hidden: an
    // editor window shown anew would start the plugin's editor over.
    const ScopedPluginReport report;
    const auto classic = writePreset ("Presets/FX/Classic.kpreset", TEST_PLUGIN_VST2_PATH, "Kivrel Test VST2");

    ASSERT_TRUE (runToCompletion (loadFavorites ({ classic }, {})));
    ASSERT_EQ (results.size(), 1u);
    EXPECT_TRUE (results[0].success) << results[0].errorMessage;

    const auto lines = report.readLines();
    auto openings = 0;

    // The whole line has to match, so other lines that merely mention the plugin, such as those
    // about its creation, do not count as an opening.
    for (const auto& line : lines)
        openings += line == "editor Kivrel Test VST2" ? 1 : 0;

    EXPECT_EQ (openings, 1) << lines.joinIntoString ("\n");
}

TEST_F (ProcessingQueueTest, AWindowThatTakesTheFocusOverAnEditorIsNotInItsThumbnail)
{
    // An ordinary window over the right half of where the editor goes, which
    // takes the focus once the editor is shown, as the main window does when
    // an editor that held the focus goes. Under Wine's virtual desktop that
    // brings it up over the editor on the screen, while Windows' stacking
    // still has the editor on top.
    const auto& picture = vst2_pictures::testVst2;
    // Works out where the run will put the editor by asking the same function with nothing to keep
    // clear. The covering window can then be placed before the run starts.
    const auto place = PluginEditorWindow::choosePosition (PluginEditorWindow::getScreenArea(),
                                                           { picture.width, picture.height }, {});
    // The other window begins at the middle of the editor and is as wide as the editor, so it
    // hides the right half and reaches beyond it. It starts 20 pixels higher and is 40 taller,
    // which leaves 20 to spare above and below.
    testing_support::CoveringWindow other ("Another Program",
                                           { place.x + picture.width / 2, place.y - 20, picture.width, picture.height + 40 },
                                           testing_support::CoveringWindow::Kind::ordinary);

    const auto classic = writePreset ("Presets/FX/Classic.kpreset", TEST_PLUGIN_VST2_PATH, "Kivrel Test VST2");
    queue->start (loadFavorites ({ classic }, {}), &fxDocument, &instrumentDocument);
    ASSERT_TRUE (testing_support::pumpUntil ([] { return testing_support::isWindowShown ("Kivrel Test VST2"); }));
    // The focus is taken only after the editor's window is up. Earlier, the editor would simply
    // have appeared on top, and nothing would have covered it.
    other.takeFocus();

    ASSERT_TRUE (testing_support::pumpUntil ([this] { return ! completions.empty(); }, 60000));
    ASSERT_EQ (results.size(), 1u);
    ASSERT_TRUE (results[0].success) << results[0].errorMessage;
    testing_support::expectVst2Blocks (juce::ImageFileFormat::loadFrom (juce::File (results[0].thumbnailPath)),
                                       picture, "the VST2 picture, whole");
}

TEST_F (ProcessingQueueTest, AnEditorWhosePictureNeverReachesTheScreenFailsInsteadOfRecordingWhatLayBehindIt)
{
    // The backdrop exists before the run starts, so the editors come up over it, and it stays
    // until the test ends. Over an empty screen a window that never paints would look merely
    // blank, and the test could not tell a leftover picture from no picture.
    const DetailedBackdrop backdrop;
    // Shown is not yet drawn: the editor must appear over the backdrop's detail.
    ASSERT_TRUE (testing_support::pumpUntil (
        [&] { return ! isBlankCapture (captureScreenArea (backdrop.getScreenBounds().withSize (400, 200))); }));

    const auto unpainted =
        writePreset ("Presets/FX/Unpainted.kpreset", TEST_PLUGIN_UNPAINTED_PATH, "Kivrel Test Unpainted");
    const auto classic = writePreset ("Presets/FX/Classic.kpreset", TEST_PLUGIN_VST2_PATH, "Kivrel Test VST2");

    // The editor that never paints goes first and the working one second, so the run also has to
    // carry on after the failure and find the same backdrop still there.
    ASSERT_TRUE (runToCompletion (loadFavorites ({ unpainted, classic }, {})));
    ASSERT_EQ (results.size(), 2u);

    EXPECT_FALSE (results[0].success);
#if JUCE_WINDOWS
    // Windows draws a window that never paints from a surface of its own, which
    // starts out plain: the capture is blank rather than what lay behind.
    EXPECT_TRUE (results[0].errorMessage == "the editor's picture did not reach the screen"
                 || results[0].errorMessage.startsWith ("the editor showed nothing for "))
        << results[0].errorMessage;
#else
    // X leaves what the screen showed where a window without a background never paints.
    EXPECT_EQ (results[0].errorMessage, "the editor's picture did not reach the screen");
#endif
    // A failed favorite leaves no path and no file, so the backdrop's pattern cannot be taken for
    // the plugin's picture later on.
    EXPECT_TRUE (results[0].thumbnailPath.isEmpty());
    EXPECT_FALSE (sandbox.getHostDataFolder().getChildFile ("Images/Favorites/Unpainted.jpg").exists());
    EXPECT_FALSE (sandbox.getHostDataFolder().getChildFile ("Plugin-Exclude-List.txt").exists())
        << "the plugin is not to blame";

    // An editor that draws its picture over the same backdrop is photographed.
    ASSERT_TRUE (results[1].success) << results[1].errorMessage;
    testing_support::expectVst2Blocks (juce::ImageFileFormat::loadFrom (juce::File (results[1].thumbnailPath)),
                                       vst2_pictures::testVst2, "the VST2 picture over the backdrop");
}

TEST_F (ProcessingQueueTest, AnEditorLargerThanTheScreenIsShownSmallerWhereThePluginScalesAndFailsWhereItCannot)
{
    // The painter at five times its size: wider than the test screens, and a
    // JUCE editor, which takes the scale the host gives it.
    const auto oversized = writePreset ("Presets/FX/Oversized.kpreset", TEST_PLUGIN_VST3_PATH, "Kivrel Test Painter",
                                        testing_support::makePainterMemoryBlockText (0xff0080ffu, 500));
    // A plain VST2 editor larger than any test screen, which cannot scale.
    const auto huge = writePreset ("Presets/FX/Huge.kpreset", TEST_PLUGIN_HUGE_PATH, "Kivrel Test Huge");

    ASSERT_TRUE (runToCompletion (loadFavorites ({ oversized, huge }, {})));
    ASSERT_EQ (results.size(), 2u);
    const auto screen = PluginEditorWindow::getScreenArea();

    ASSERT_TRUE (results[0].success) << results[0].errorMessage;
    // The painter is 500 by 250; at 500 percent it is 2500 by 1250, and the frame adds 2 to each,
    // hence 2502 x 1252. The text after "shown at" depends on the size of the screen, so it is
    // left out of the comparison.
    EXPECT_TRUE (log.joinIntoString ("\n").contains ("The editor (2502 x 1252) is shown at "))
        << log.joinIntoString ("\n");

    // The whole picture, smaller: every block and the band where the picture has them.
    const auto thumbnail = juce::ImageFileFormat::loadFrom (juce::File (results[0].thumbnailPath));
    ASSERT_TRUE (thumbnail.isValid());

    // The helper samples in the painter's normal coordinates and scales them to the thumbnail, so
    // the picture has to be complete and in proportion. One that was cut off at the screen's edge
    // would have its blocks in the wrong places.
    expectPainterPicture (thumbnail, 0xff0080ffu);

    EXPECT_FALSE (results[1].success);
    // The size includes the frame, so the editor itself is 2600 by 1600. The screen's size is
    // taken from the same function that places the editors, because it differs between test
    // machines.
    EXPECT_EQ (results[1].errorMessage, "the editor (2602 x 1602) does not fit on the screen ("
                                            + juce::String (screen.getWidth()) + " x "
                                            + juce::String (screen.getHeight()) + ")");
    EXPECT_FALSE (sandbox.getHostDataFolder().getChildFile ("Images/Favorites/Huge.jpg").exists());
    EXPECT_FALSE (sandbox.getHostDataFolder().getChildFile ("Plugin-Exclude-List.txt").exists())
        << "the plugin is not to blame";
}
