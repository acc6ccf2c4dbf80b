// The whole job as a user does it: the built executable in a sandbox home
// folder with the host's favorites, plugin cache and presets for the test
// plugins; "Scan for Presets" and "Generate Thumbnails" pressed on screen.
#include "BlackBoxTest.h"
#include "favorites/FavoritesDocument.h"
#include "support/DemoHostFolder.h"
#include "support/FavoritesOnDisk.h"
#include "support/OtherProcesses.h"
#include "support/SmallFileSystem.h"
#include "support/ThumbnailPixels.h"
#include "vst2/Vst2Pictures.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using testing_support::FavoriteOnDisk;
using testing_support::readFavoriteImages;
using testing_support::readFavoritesOnDisk;

class EndToEnd : public BlackBoxTest
{
protected:
    void SetUp() override
    {
        ASSERT_EQ (createDemoHostFolder (sandbox.getHome(), host,
                                         { TEST_PLUGIN_VST3_PATH, TEST_PLUGIN_VST2_PATH, TEST_PLUGIN_SHELL_PATH,
                                           TEST_PLUGIN_NO_EDITOR_PATH }),
                   juce::String());
        ASSERT_NO_FATAL_FAILURE (changeHostFolder());

        fxBefore = fxFile.loadFileAsString();
        instrumentBefore = instrumentFile.loadFileAsString();
        cacheBefore = testing_support::readBytes (host.getChildFile ("scannedplugins.xml"));

        ASSERT_NO_FATAL_FAILURE (startApplication());
    }

    /** Changes the example host folder before the application starts. */
    virtual void changeHostFolder() {}

    /** Scans, then starts the run: it is under way when the first favorite's editor shows. */
    bool startRun (const juce::String& firstEditorTitle = "Kivrel Test Painter")
    {
        return scanThenGenerate ([&] { return ! x11.findWindowsByTitle (firstEditorTitle).empty(); });
    }

    /** Starts a run and waits until it has recorded its last thumbnail (every
        thumbnail is saved as it is made; the favorite after it fails at once)
        and the run has ended: favorites are made side by side, so the others
        may end later; once the last worker has ended, what it reported is
        recorded within a turn or two of the tool's message loop. False as
        soon as the application has ended.
    */
    bool generate (int timeoutMs = 90000)
    {
        const auto recorded = [this] { return fxFile.loadFileAsString() + instrumentFile.loadFileAsString(); };
        juce::String lastRecorded;
        auto settledSince = juce::Time::getMillisecondCounter();

        return startRun()
               && testing_support::pumpUntil (
                   [&]
                   {
                       if (! app.isRunning())
                           return true;

                       const auto images = readFavoriteImages (instrumentFile);
                       const auto gamma = images.find ("Gamma");
                       const auto now = juce::Time::getMillisecondCounter();

                       if (const auto current = recorded(); current != lastRecorded)
                           lastRecorded = current, settledSince = now;

                       return gamma != images.end() && gamma->second != "(none)"
                              && testing_support::countWorkerProcesses (host) == 0 && now - settledSince > 3000;
                   },
                   timeoutMs)
               && app.isRunning();
    }

    const juce::File host = sandbox.getHostDataFolder();
    const juce::File fxFile = host.getChildFile ("FXFavorites.xml");
    const juce::File instrumentFile = host.getChildFile ("InstFavorites.xml");
    juce::String fxBefore, instrumentBefore;
    juce::MemoryBlock cacheBefore;
};

/** The host's favorites name two presets of a plugin whose editor makes large
    thumbnails, and the thumbnail folder lies on a file system that is full.
*/
class FullThumbnailFolder : public EndToEnd
{
protected:
    void SetUp() override
    {
        fileSystem = std::make_unique<testing_support::SmallFileSystem> (thumbnails, 64 * 1024);

        if (! fileSystem->isMounted())
            GTEST_SKIP() << "a small file system cannot be made here: " << fileSystem->getProblem();

        ASSERT_TRUE (fileSystem->fillLeavingFree (0));

        juce::XmlElement favorites ("favorites");
        auto* group = favorites.createNewChildElement ("kvrgroup");

        for (const auto* name : { "Speckle One", "Speckle Two" })
        {
            const auto presetFile = sandbox.getHome().getChildFile ("Presets/FX/" + juce::String (name) + ".kpreset");
            ASSERT_TRUE (
                testing_support::writePresetFile (presetFile, TEST_PLUGIN_SPECKLE_PATH, "Kivrel Test Speckle"));

            auto* favorite = group->createNewChildElement ("kvrpreset");
            favorite->setAttribute ("name", name);
            favorite->setAttribute ("file", presetFile.getFullPathName());
        }

        // Written with bare line ends: the tool's save writes CR LF, so a save shows.
        ASSERT_TRUE (fxFile.replaceWithText (favorites.toString(), false, false, "\n"));
        ASSERT_TRUE (instrumentFile.replaceWithText ("<favorites/>\n", false, false, "\n"));
        fxBefore = fxFile.loadFileAsString();
        instrumentBefore = instrumentFile.loadFileAsString();

        ASSERT_NO_FATAL_FAILURE (startApplication());
    }

    void TearDown() override
    {
        EndToEnd::TearDown();
        fileSystem.reset();
    }

    const juce::File thumbnails = host.getChildFile ("Images/Favorites");
    std::unique_ptr<testing_support::SmallFileSystem> fileSystem;
};

/** The example folder with its effect favorites replaced by many favorites of
    the VST3 painter, each with a preset file of its own: a long run that loads,
    shows and unloads the same VST3 plugin again and again in one process.
*/
class LongRun : public EndToEnd
{
protected:
    static constexpr int painterFavorites = 50;

    void changeHostFolder() override
    {
        const auto presets = sandbox.getHome().getChildFile ("Presets/FX");
        const auto painterPreset = presets.getChildFile ("Painter Sunset.kpreset");
        juce::XmlElement root ("kvrfavorites");
        auto* group = root.createNewChildElement ("kvrgroup");

        for (int i = 1; i <= painterFavorites; ++i)
        {
            const auto name = "Long " + juce::String (i).paddedLeft ('0', 2);
            const auto preset = presets.getChildFile (name + ".kpreset");
            ASSERT_TRUE (painterPreset.copyFileTo (preset));

            auto* favorite = group->createNewChildElement ("kvrpreset");
            favorite->setAttribute ("name", name);
            favorite->setAttribute ("file", preset.getFullPathName());
        }

        ASSERT_TRUE (root.writeTo (fxFile));
    }
};

/** The effect favorites name a plugin with a large editor, then the painter:
    where editor windows always went, 50 pixels in from the screen's corner,
    each would cover the main window's controls.
*/
class EditorPlacement : public EndToEnd
{
protected:
    void changeHostFolder() override
    {
        const auto presets = sandbox.getHome().getChildFile ("Presets/FX");
        const auto wide = presets.getChildFile ("Wide.kpreset");
        ASSERT_TRUE (testing_support::writePresetFile (wide, TEST_PLUGIN_WIDE_PATH, "Kivrel Test Wide"));

        juce::XmlElement root ("kvrfavorites");
        auto* group = root.createNewChildElement ("kvrgroup");

        for (const auto& [name, preset] :
             { std::pair ("Wide", wide.getFullPathName()),
               std::pair ("Sunset", presets.getChildFile ("Painter Sunset.kpreset").getFullPathName()) })
        {
            auto* favorite = group->createNewChildElement ("kvrpreset");
            favorite->setAttribute ("name", name);
            favorite->setAttribute ("file", preset);
        }

        ASSERT_TRUE (root.writeTo (fxFile));
    }
};
} // namespace

TEST_F (EndToEnd, MakesEveryThumbnailItCanRecordsThemAndLeavesOnlyTheFailuresForTheNextScan)
{
    ASSERT_TRUE (generate()) << "the run did not complete";

    // Both documents are written whole, with CR LF line ends, and keep what the tool does not read.
    for (const auto& file : { fxFile, instrumentFile })
    {
        const auto text = file.loadFileAsString();
        EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
        EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n')) << "a line end without CR";
    }
    EXPECT_TRUE (fxFile.loadFileAsString().contains ("<note>Kept as it is</note>"));
    EXPECT_TRUE (fxFile.loadFileAsString().contains ("version=\"2\""));

    const auto fx = readFavoriteImages (fxFile);
    const auto instruments = readFavoriteImages (instrumentFile);
    const auto expected = testing_support::expectedExampleRunImages (host, sandbox.getHome());
    EXPECT_EQ (fx, expected.effects);
    EXPECT_EQ (instruments, expected.instruments);

    for (const auto& path : juce::StringArray{ fx.at ("Sunset"), fx.at ("Ocean"), fx.at ("VST2"),
                                               instruments.at ("Beta"), instruments.at ("Gamma") })
    {
        const auto image = juce::ImageFileFormat::loadFrom (juce::File (path));
        EXPECT_TRUE (image.isValid()) << path;
        EXPECT_EQ (image.getWidth(), 600) << path;
        EXPECT_EQ (image.getHeight(), 300) << path;
        EXPECT_TRUE (juce::JPEGImageFormat().canUnderstand (*juce::File (path).createInputStream())) << path;
    }

    // What a new scan would list: the failures only.
    EXPECT_EQ (testing_support::presetsAScanWouldList (fxFile, instrumentFile),
               juce::StringArray ("Silent Helper", "Vanished Reverb", "Broken Pad"));

    EXPECT_FALSE (host.getChildFile ("ThumbnailGenerator-Loading.txt").exists());
    EXPECT_EQ (testing_support::readBytes (host.getChildFile ("scannedplugins.xml")), cacheBefore);
    EXPECT_TRUE (app.isRunning());
}

TEST_F (EndToEnd, ClosingTheWindowDuringARunQuitsCleanlyLeavesNoMarkerAndKeepsEveryThumbnailMade)
{
    const auto fxImagesBefore = readFavoriteImages (fxFile);
    const auto instrumentImagesBefore = readFavoriteImages (instrumentFile);
    ASSERT_TRUE (startRun()) << "the run did not start";

    // Close once the first thumbnail is recorded, while the run goes on.
    const auto thumbnails = host.getChildFile ("Images/Favorites");
    ASSERT_TRUE (testing_support::pumpUntil (
        [&]
        {
            return readFavoriteImages (fxFile) != fxImagesBefore
                   || readFavoriteImages (instrumentFile) != instrumentImagesBefore;
        },
        30000));

    x11.requestClose (window);
    ASSERT_TRUE (app.waitForProcessToFinish (20000));
    EXPECT_EQ (app.getExitCode(), 0u);

    // The images recorded by the run are exactly the thumbnails on disk, and every favorite is kept.
    juce::StringArray named;

    for (const auto& [file, before] :
         { std::pair (fxFile, fxImagesBefore), std::pair (instrumentFile, instrumentImagesBefore) })
        for (const auto& [name, image] : readFavoriteImages (file))
            if (image != before.at (name))
                named.add (image);

    EXPECT_FALSE (named.isEmpty());

    for (const auto& file : thumbnails.findChildFiles (juce::File::findFiles, false))
        EXPECT_TRUE (named.contains (file.getFullPathName())) << "not recorded: " << file.getFullPathName();

    for (const auto& image : named)
        EXPECT_TRUE (juce::File (image).existsAsFile()) << "recorded but missing: " << image;

    EXPECT_EQ (readFavoriteImages (fxFile).size(), 7u);
    EXPECT_EQ (readFavoriteImages (instrumentFile).size(), 3u);
    EXPECT_FALSE (host.getChildFile ("ThumbnailGenerator-Loading.txt").exists());
}

TEST_F (FullThumbnailFolder, EachThumbnailFailsTheRunCompletesAndTheToolStaysUp)
{
    // Nothing is recorded, so no document changes: the run has ended when
    // Stop is drawn disabled again, as before it.
    const auto stopWithoutARun = grabStopButton();
    ASSERT_TRUE (startRun ("Kivrel Test Speckle")) << "the run did not start";
    ASSERT_TRUE (testing_support::pumpUntil (
        [&] { return samePixels (grabStopButton(), stopWithoutARun) || ! app.isRunning(); }, 60000))
        << "the run did not complete";

    EXPECT_TRUE (app.isRunning()) << "the tool went down";
    EXPECT_EQ (readFavoriteImages (fxFile),
               (std::map<juce::String, juce::String>{ { "Speckle One", "(none)" }, { "Speckle Two", "(none)" } }));
    EXPECT_TRUE (thumbnails.findChildFiles (juce::File::findFiles, false, "*.jpg").isEmpty())
        << "a partial thumbnail was left behind";
    EXPECT_FALSE (host.getChildFile ("ThumbnailGenerator-Loading.txt").exists());
}

TEST_F (LongRun, MakesAThumbnailForEachOfFiftyFavoritesOfTheVst3PainterWithoutCrashing)
{
    // About two seconds of render wait for each favorite, and the start of its
    // worker (a second or more in the sanitizer build).
    ASSERT_TRUE (generate (painterFavorites * 6000))
        << (app.isRunning() ? "the run did not complete" : "the application ended during the run");

    const auto images = readFavoriteImages (fxFile);
    ASSERT_EQ (images.size(), (size_t) painterFavorites);
    juce::StringArray withoutThumbnail;

    for (const auto& [name, path] : images)
    {
        if (path == "(none)")
        {
            withoutThumbnail.add (name);
            continue;
        }

        SCOPED_TRACE (name);
        const auto image = juce::ImageFileFormat::loadFrom (juce::File (path));
        EXPECT_EQ (image.getWidth(), 600);
        EXPECT_EQ (image.getHeight(), 300);
    }

    // Which ones failed, and whether the plugin was excluded on the way, tell
    // a failure in one favorite from the plugin's exclusion.
    EXPECT_TRUE (withoutThumbnail.isEmpty())
        << "no thumbnail recorded for " << withoutThumbnail.joinIntoString (", ") << "; the exclusions: "
        << host.getChildFile ("ThumbnailGenerator-Exclusions.txt").loadFileAsString();
    EXPECT_FALSE (host.getChildFile ("ThumbnailGenerator-Loading.txt").exists());
    EXPECT_TRUE (host.getChildFile ("Plugin-Exclude-List.txt").loadFileAsString().isEmpty());
}

TEST_F (EditorPlacement, LargeEditorsRenderClearOfTheButtonsAndStatusLinesWhollyOnScreenAndAreCaptured)
{
    const auto mainWindow = x11.getScreenBounds (window).getPosition();
    const std::pair<const char*, juce::Rectangle<int>> controls[] = {
        { "the Stop button", mainWindowControl ("Stop") + mainWindow },
        { "the buttons", mainWindowControl ("Scan for Presets").getUnion (mainWindowControl ("Stop")) + mainWindow },
        { "the count, status and progress lines",
          mainWindowControl ("Presets needing thumbnails").getUnion (mainWindowControl ("Progress")) + mainWindow },
    };

    ASSERT_TRUE (startRun ("Kivrel Test Wide")) << "the run did not start";

    // Each editor's window: the editor in a frame of one pixel.
    for (const auto& [editorTitle, editorSize] : { std::pair ("Kivrel Test Wide", juce::Point<int> (1000, 500)),
                                                   std::pair ("Kivrel Test Painter", juce::Point<int> (500, 250)) })
    {
        SCOPED_TRACE (editorTitle);
        testing_support::SettledWindowTracker editorWindow (x11, editorTitle, editorSize.x + 2, editorSize.y + 2, 300);
        ASSERT_TRUE (testing_support::pumpUntil ([&] { return editorWindow.isSettled(); }, 30000))
            << "the editor's window did not settle";

        const auto bounds = x11.getScreenBounds (editorWindow.getWindow());
        EXPECT_TRUE (x11.getScreenSize().contains (bounds)) << bounds.toString();

        for (const auto& [what, area] : controls)
            EXPECT_FALSE (bounds.intersects (area)) << bounds.toString() << " covers " << what;
    }

    // The thumbnail shows the wide editor, copied from where its window was.
    ASSERT_TRUE (testing_support::pumpUntil (
        [this]
        {
            const auto images = readFavoriteImages (fxFile);
            return images.at ("Wide") != "(none)" && images.at ("Sunset") != "(none)";
        },
        30000));

    const auto thumbnail = juce::ImageFileFormat::loadFrom (juce::File (readFavoriteImages (fxFile).at ("Wide")));
    ASSERT_TRUE (thumbnail.isValid());

    const auto& picture = vst2_pictures::testWide;

    testing_support::expectVst2Blocks (thumbnail, picture, "a block's centre");

    testing_support::expectColourNear (testing_support::pixelAtEditorPoint (thumbnail, picture.width, 500, 250),
                                       0xff000000u | picture.background, "the background between the blocks");
}

TEST_F (EndToEnd, KilledAtRandomMomentsOfRunsTheDocumentsStayWholeAndNameOnlyWholeThumbnails)
{
    // A fixed seed: a failure names the seed, the round and the delay, so it can be replayed.
    constexpr juce::int64 seed = 20261213;
    constexpr int roundsMs = 60000;
    juce::Random random (seed);

    // No editor, a missing plugin and a broken preset: what every run leaves to the next scan.
    constexpr size_t favoritesNeverMade = 3;
    const auto stillToMake = [&]
    {
        FavoritesDocument fx, instruments;

        if (fx.load (fxFile).failed() || instruments.load (instrumentFile).failed())
            return std::numeric_limits<size_t>::max();

        return fx.findPresetsNeedingThumbnails().size() + instruments.findPresetsNeedingThumbnails().size();
    };

    // Each worker of a run has a crash marker of its own.
    const auto markers = [&]
    { return host.findChildFiles (juce::File::findFiles, false, "ThumbnailGenerator-Loading*.txt"); };
    const auto excludeList = host.getChildFile ("Plugin-Exclude-List.txt");
    const auto thumbnails = host.getChildFile ("Images/Favorites");
    const auto regenerated = sandbox.getHome().getChildFile ("Pictures/Ocean.jpg");
    const std::pair<juce::File, std::vector<FavoriteOnDisk>> documents[] = {
        { fxFile, readFavoritesOnDisk (fxFile) }, { instrumentFile, readFavoritesOnDisk (instrumentFile) }
    };
    ASSERT_FALSE (documents[0].second.empty());
    ASSERT_FALSE (documents[1].second.empty());
    ASSERT_FALSE (regenerated.exists());

    // What the tool makes, it makes whole: a favorite's image is as before the
    // runs, or a whole thumbnail on disk; a path named before the runs that the
    // tool makes anew (the regenerated one) is either missing or whole.
    const auto expectWholeDocuments = [&]
    {
        for (const auto& [file, before] : documents)
        {
            SCOPED_TRACE (file.getFileName());
            FavoritesDocument document;
            EXPECT_TRUE (document.load (file).wasOk()) << "the document does not load";

            const auto now = readFavoritesOnDisk (file);
            ASSERT_EQ (now.size(), before.size()) << "favorites lost or added";

            for (size_t i = 0; i < now.size(); ++i)
            {
                EXPECT_EQ (now[i].file, before[i].file);
                const juce::File image (now[i].image);

                if (now[i].image == before[i].image && (image != regenerated || ! image.exists()))
                    continue;

                EXPECT_TRUE (juce::ImageFileFormat::loadFrom (image).isValid())
                    << "named, but missing or not whole: " << now[i].image;
            }
        }
    };

    const auto roundsEnd = juce::Time::getMillisecondCounter() + (juce::uint32) roundsMs;

    for (int round = 1; juce::Time::getMillisecondCounter() < roundsEnd; ++round)
    {
        const auto delayMs = random.nextInt (9000);
        SCOPED_TRACE ("seed " + juce::String (seed) + ", round " + juce::String (round) + ", killed "
                      + juce::String (delayMs) + " ms after the run started");

        if (round > 1)
        {
            ASSERT_NO_FATAL_FAILURE (startApplication());
        }

        // The run has started when "Generate Thumbnails" is drawn disabled again.
        const auto disabledGenerate = grabGenerateButton();
        ASSERT_TRUE (scanThenGenerate ([&] { return samePixels (grabGenerateButton(), disabledGenerate); }))
            << "the run did not start";

        const auto killAt = juce::Time::getMillisecondCounter() + (juce::uint32) delayMs;
        testing_support::pumpUntil ([&] { return juce::Time::getMillisecondCounter() >= killAt; }, delayMs + 1000);

        ASSERT_TRUE (app.isRunning()) << "the tool ended by itself";
        ASSERT_TRUE (app.kill());
        ASSERT_TRUE (app.waitForProcessToFinish (10000));

        ASSERT_NO_FATAL_FAILURE (expectWholeDocuments());

        // A kill is no plugin's fault: no plugin whose code ran is to be a
        // suspect at the next start, nor, killed again, excluded.
        for (const auto& marker : markers())
            marker.deleteFile();

        host.getChildFile ("ThumbnailGenerator-Suspects.txt").deleteFile();
        excludeList.deleteFile();

        // Once every thumbnail is made, the next round starts from the first documents again.
        if (stillToMake() == favoritesNeverMade)
        {
            ASSERT_TRUE (fxFile.replaceWithText (fxBefore) && instrumentFile.replaceWithText (instrumentBefore));
            ASSERT_TRUE (thumbnails.deleteRecursively() && regenerated.deleteFile());
        }
    }

    // Then a run that nobody stops makes every thumbnail that can be made.
    ASSERT_NO_FATAL_FAILURE (startApplication());
    const auto disabledGenerate = grabGenerateButton();
    ASSERT_TRUE (scanThenGenerate ([&] { return samePixels (grabGenerateButton(), disabledGenerate); }));

    // What is left, for a run that ends short: the favorites without an image
    // and what the tool keeps about plugins it blames.
    const auto whatIsLeft = [&]
    {
        juce::String left;

        for (const auto& file : { fxFile, instrumentFile })
        {
            FavoritesDocument document;

            if (const auto loaded = document.load (file); loaded.failed())
                left << "\n" << file.getFileName() << ": " << loaded.getErrorMessage();
            else
                for (const auto& entry : document.findPresetsNeedingThumbnails())
                    left << "\nwithout an image: " << entry.presetFile << " (image '" << entry.imagePath << "')";
        }

        for (const auto& file : markers())
            left << "\n" << file.getFileName() << ": " << file.loadFileAsString().trim();

        for (const auto& file : { excludeList, host.getChildFile ("ThumbnailGenerator-Suspects.txt") })
            if (file.existsAsFile())
                left << "\n" << file.getFileName() << ":\n" << file.loadFileAsString().trim();

        return left + "\nworker processes: " + juce::String (testing_support::countWorkerProcesses (host));
    };

    ASSERT_TRUE (
        testing_support::pumpUntil ([&] { return ! app.isRunning() || stillToMake() == favoritesNeverMade; }, 60000))
        << "the run did not complete; left:" << whatIsLeft();

    EXPECT_TRUE (app.isRunning());
    EXPECT_TRUE (testing_support::pumpUntil ([&] { return markers().isEmpty(); }));
    ASSERT_NO_FATAL_FAILURE (expectWholeDocuments());
}
