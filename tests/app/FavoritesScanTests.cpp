#include "support/Controls.h"
#include "support/FavoritesOnDisk.h"
#include "support/MessageLoop.h"
#include "support/PresetFiles.h"
#include "support/Sandbox.h"
#include "support/SmallFileSystem.h"
#include "ui/MainComponent.h"

#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <sys/stat.h>

namespace
{
const char* const notThere = nullptr;
const char* const aFolder = "<folder>";

// Effect favorites: one without an image, one whose image is missing, one whose
// image exists, one favorites folder file. The presets are written only where
// a run needs them (writePresets).
const char* const fxDocument = R"(<favorites>
  <kvrgroup name="Pads">
    <kvrpreset name="Warm" file="$PRESETS/Warm Pad.preset" image=""/>
    <kvrpreset name="Glass" file="$PRESETS/Glass.preset" image="$IMAGES/Glass.jpg"/>
    <kvrpreset name="Done" file="/presets/Done.preset" image="$IMAGES/Existing.jpg"/>
    <kvrpreset name="Folder" file="/presets/Pads.kxmlf"/>
  </kvrgroup>
</favorites>)";

// An effect document nested far deeper than the parser can take.
const juce::String deepDocument = "<favorites><kvrgroup>" + juce::String::repeatedString ("<kvrpreset>", 40000);

const char* const instDocument = R"(<favorites>
  <kvrgroup name="Leads"><kvrpreset name="Bright" file="$PRESETS/Bright Lead.old.preset"/></kvrgroup>
</favorites>)";

struct ScanCase
{
    const char* situation;
    const char* fx;   // document text, notThere or aFolder
    const char* inst; // document text, notThere or aFolder
    std::vector<juce::String>
        expectedLines; // after the time stamps; $HOST, $IMAGES and $PRESETS stand for sandbox folders
};

class FavoritesScanTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        makeComponent();
    }

    /** Creates the component, in a window that is never shown (there the
        progress bar tells its value), and finds its controls.
    */
    void makeComponent()
    {
        ASSERT_TRUE (testing_support::makeMainComponentOnDesktop (component, controls));
    }

    juce::File getImages() const
    {
        return sandbox.getHostDataFolder().getChildFile ("Images").getChildFile ("Favorites");
    }

    juce::String withSandboxPaths (const juce::String& text) const
    {
        // Written with the platform's separator, as the tool writes paths.
        return text.replace ("$IMAGES/", getImages().getFullPathName() + juce::File::getSeparatorString())
            .replace ("$PRESETS/", getPresets().getFullPathName() + juce::File::getSeparatorString())
            .replace ("$HOST/", sandbox.getHostDataFolder().getFullPathName() + juce::File::getSeparatorString())
            .replace ("$HOST", sandbox.getHostDataFolder().getFullPathName())
            .replace ("$IMAGES", getImages().getFullPathName());
    }

    juce::File getPresets() const
    {
        return sandbox.getHome().getChildFile ("Presets");
    }

    /** Writes the preset files that the documents above name, each naming the plugin at pluginPath. */
    void writePresets (const juce::String& pluginPath) const
    {
        for (const auto* name : { "Warm Pad", "Glass", "Bright Lead.old" })
            ASSERT_TRUE (testing_support::writePresetFile (getPresets().getChildFile (juce::String (name) + ".preset"),
                                                           pluginPath, name));
    }

    void placeDocument (const juce::String& name, const char* text) const
    {
        const auto file = sandbox.getHostDataFolder().getChildFile (name);

        if (text == aFolder)
        {
            ASSERT_TRUE (file.createDirectory().wasOk());
        }
        else if (text != notThere)
        {
            ASSERT_TRUE (file.replaceWithText (withSandboxPaths (text)));
        }
    }

    /** Clicks "Scan for Presets" and runs the messages posted until then: the
        click's among them, in which the whole scan runs.
    */
    void clickScan()
    {
        controls.scan->triggerClick();
        ASSERT_TRUE (testing_support::pumpPendingMessages());
        ASSERT_EQ (controls.status->getText(), "Scan complete");
    }

    /** Clicks "Generate Thumbnails" and runs the message loop until the run is complete. */
    void runGeneration()
    {
        controls.generate->triggerClick();
        ASSERT_TRUE (
            testing_support::pumpUntil ([this] { return controls.status->getText().startsWith ("Complete!"); }, 60000));
    }

    /** The image paths of each document's favorites as they are on disk, group by group. */
    std::vector<std::vector<juce::String>> readImagesOnDisk (const juce::String& name) const
    {
        std::vector<std::vector<juce::String>> groups;

        for (const auto& favorite :
             testing_support::readFavoritesOnDisk (sandbox.getHostDataFolder().getChildFile (name)))
        {
            groups.resize ((size_t) favorite.groupIndex + 1);
            groups.back().push_back (favorite.hasImage ? favorite.image : juce::String ("<none>"));
        }

        return groups;
    }

    /** The log's lines without their "[H:MM:SS] " prefixes, which every line must have. */
    std::vector<juce::String> getLogLines() const
    {
        const auto text = controls.log->getText();
        EXPECT_TRUE (text.endsWith ("\n"));

        std::vector<juce::String> lines;
        const std::regex stamp (R"(^\[([0-9]|1[0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]\] )");

        for (const auto& line : juce::StringArray::fromTokens (text.dropLastCharacters (1), "\n", ""))
        {
            std::smatch match;
            const auto raw = line.toStdString();
            EXPECT_TRUE (std::regex_search (raw, match, stamp)) << raw;
            lines.push_back (juce::String (raw.substr ((size_t) match.length())));
        }

        return lines;
    }

    testing_support::Sandbox sandbox;
    std::unique_ptr<MainComponent> component;
    testing_support::MainWindowControls controls;
    juce::File existingImage = sandbox.writeFile (".config/Kivrel/Host/Images/Favorites/Existing.jpg", "jpeg");
};
} // namespace

TEST_F (FavoritesScanTest, LogsCountsAndEnablesGenerationForEachSituation)
{
    const ScanCase cases[] = {
        { "both documents present",
          fxDocument,
          instDocument,
          { "Scanning: $HOST", "", "=== FX Favorites: Found 2 presets needing thumbnails ===", "",
            "  - Warm Pad (no thumbnail path set)", "  - Glass (thumbnail file missing: $IMAGES/Glass.jpg)", "",
            "=== Instrument Favorites: Found 1 presets needing thumbnails ===", "",
            "  - Bright Lead.old (no thumbnail path set)", "Ready to generate thumbnails" } },
        { "neither document present",
          notThere,
          notThere,
          { "Scanning: $HOST", "FXFavorites.xml not found", "InstFavorites.xml not found",
            "No presets need thumbnails" } },
        { "folders in place of both documents",
          aFolder,
          aFolder,
          { "Scanning: $HOST", "ERROR: Could not read FXFavorites.xml: $HOST/FXFavorites.xml is a folder",
            "ERROR: Could not read InstFavorites.xml: $HOST/InstFavorites.xml is a folder",
            "No presets need thumbnails" } },
        { "the effect document is not XML, the instrument document is valid",
          "this is not XML at all",
          instDocument,
          { "Scanning: $HOST", "ERROR: Could not parse FXFavorites.xml: $HOST/FXFavorites.xml - no XML element found",
            "", "=== Instrument Favorites: Found 1 presets needing thumbnails ===", "",
            "  - Bright Lead.old (no thumbnail path set)", "Ready to generate thumbnails" } },
        { "the effect document is nested too deeply, the instrument document is valid",
          deepDocument.toRawUTF8(),
          instDocument,
          { "Scanning: $HOST",
            "ERROR: Could not parse FXFavorites.xml: $HOST/FXFavorites.xml - nested deeper than 256 levels", "",
            "=== Instrument Favorites: Found 1 presets needing thumbnails ===", "",
            "  - Bright Lead.old (no thumbnail path set)", "Ready to generate thumbnails" } },
        { "the instrument document is not XML, the effect document is missing",
          notThere,
          "<favorites><kvrgroup>",
          { "Scanning: $HOST", "FXFavorites.xml not found",
            "ERROR: Could not parse InstFavorites.xml: $HOST/InstFavorites.xml - unmatched tags",
            "No presets need thumbnails" } },
        { "documents without favorites that need thumbnails",
          R"(<favorites><kvrgroup><kvrpreset file="/p/Done.preset" image="$IMAGES/Existing.jpg"/></kvrgroup>
             </favorites>)",
          "<favorites/>",
          { "Scanning: $HOST", "", "=== FX Favorites: Found 0 presets needing thumbnails ===", "", "",
            "=== Instrument Favorites: Found 0 presets needing thumbnails ===", "", "No presets need thumbnails" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.situation);
        const auto host = sandbox.getHostDataFolder();
        host.getChildFile ("FXFavorites.xml").deleteRecursively();
        host.getChildFile ("InstFavorites.xml").deleteRecursively();
        placeDocument ("FXFavorites.xml", c.fx);
        placeDocument ("InstFavorites.xml", c.inst);
        ASSERT_NO_FATAL_FAILURE (makeComponent());

        clickScan();

        std::vector<juce::String> expectedLines;

        for (const auto& line : c.expectedLines)
            expectedLines.push_back (withSandboxPaths (line));

        EXPECT_EQ (getLogLines(), expectedLines);

        auto count = 0;

        for (const auto& line : expectedLines)
            count += line.startsWith ("  - ") ? 1 : 0;

        // The count is the length of the list that a run works through.
        EXPECT_EQ (controls.count->getText(), "Presets needing thumbnails: " + juce::String (count));
        EXPECT_EQ (controls.status->getText(), "Scan complete");
        EXPECT_EQ (controls.generate->isEnabled(), count > 0);
        EXPECT_TRUE (controls.scan->isEnabled());
        EXPECT_FALSE (controls.stop->isEnabled());
        EXPECT_EQ (testing_support::getProgressValue (*controls.progress), 0.0);
    }
}

TEST_F (FavoritesScanTest, AtStartUpRemovesWhatInterruptedSavesLeftBesideEitherDocument)
{
    const auto host = sandbox.getHostDataFolder();
    // Beside a missing document the file may be its only copy, and stays (FavoritesDocumentTests).
    placeDocument ("FXFavorites.xml", fxDocument);
    placeDocument ("InstFavorites.xml", instDocument);
    const auto fxLeftover = sandbox.writeFile (".config/Kivrel/Host/.FXFavorites.xml.thumbnail-save", "<favorites");
    const auto instLeftover = sandbox.writeFile (".config/Kivrel/Host/.InstFavorites.xml.thumbnail-save", "");
    // The host's own temporary files, and others, are not the tool's to remove.
    const auto hostSave = sandbox.writeFile (".config/Kivrel/Host/FXFavorites_temp1f2e.xml", "<favorites");
    const auto other = sandbox.writeFile (".config/Kivrel/Host/FXFavorites_backup.xml", "<favorites/>");

    makeComponent();
    ASSERT_TRUE (testing_support::pumpPendingMessages()); // the start-up steps follow the window

    EXPECT_EQ (getLogLines(),
               (std::vector<juce::String>{
                   "Removed a temporary file left by an interrupted save: .FXFavorites.xml.thumbnail-save",
                   "Removed a temporary file left by an interrupted save: .InstFavorites.xml.thumbnail-save" }));
    EXPECT_FALSE (fxLeftover.exists());
    EXPECT_FALSE (instLeftover.exists());
    EXPECT_TRUE (hostSave.existsAsFile());
    EXPECT_TRUE (other.existsAsFile());
}

TEST_F (FavoritesScanTest, ListsEffectFavoritesFirstEachPointingIntoItsOwnDocument)
{
    placeDocument ("FXFavorites.xml", fxDocument);
    placeDocument ("InstFavorites.xml", instDocument);
    writePresets (TEST_PLUGIN_VST2_PATH);

    clickScan();
    ASSERT_EQ (controls.count->getText(), "Presets needing thumbnails: 3");

    // A run works through the list in its order, each favorite's thumbnail at
    // the path it names, if any.
    runGeneration();
    EXPECT_EQ (controls.status->getText(), "Complete! Success: 3, Failed: 0");

    std::vector<juce::String> names;
    std::map<juce::String, juce::String> thumbnails;

    for (const auto& line : getLogLines())
    {
        if (! line.startsWith ("SUCCESS: "))
            continue;

        const auto name =
            line.fromFirstOccurrenceOf ("SUCCESS: ", false, false).upToFirstOccurrenceOf (" -> ", false, false);
        names.push_back (name);
        thumbnails[name] = line.fromFirstOccurrenceOf (" -> ", false, false);
    }

    ASSERT_EQ (names, (std::vector<juce::String>{ "Warm Pad", "Glass", "Bright Lead.old" }));
    EXPECT_EQ (thumbnails["Glass"], getImages().getChildFile ("Glass.jpg").getFullPathName());

    // Each thumbnail is recorded at its favorite's place in the document that
    // holds it, in the host's data folder; the other favorites keep their images.
    using Groups = std::vector<std::vector<juce::String>>;
    EXPECT_EQ (readImagesOnDisk ("FXFavorites.xml"),
               (Groups{ { thumbnails["Warm Pad"], thumbnails["Glass"], existingImage.getFullPathName(), "<none>" } }));
    EXPECT_EQ (readImagesOnDisk ("InstFavorites.xml"), (Groups{ { thumbnails["Bright Lead.old"] } }));

    for (const auto& [name, path] : thumbnails)
        EXPECT_TRUE (juce::File (path).existsAsFile()) << name;
}

TEST_F (FavoritesScanTest, ScanningAgainReloadsBothDocumentsAndGivesTheSameLinesAndList)
{
    placeDocument ("FXFavorites.xml", fxDocument);
    placeDocument ("InstFavorites.xml", instDocument);

    clickScan();
    const auto firstLines = getLogLines();
    ASSERT_EQ (controls.count->getText(), "Presets needing thumbnails: 3");

    // What the host changed on disk meanwhile is what the next scan sees.
    const auto fxFile = sandbox.getHostDataFolder().getChildFile ("FXFavorites.xml");
    const auto original = fxFile.loadFileAsString();
    ASSERT_TRUE (
        fxFile.replaceWithText (original.replace ("image=\"\"", "image=\"" + existingImage.getFullPathName() + "\"")));
    clickScan();
    EXPECT_EQ (controls.count->getText(), "Presets needing thumbnails: 2");

    ASSERT_TRUE (fxFile.replaceWithText (original));
    clickScan();

    // The same favorites, listed with the same lines (one per favorite, with
    // its image path).
    EXPECT_EQ (getLogLines(), firstLines);
    EXPECT_EQ (controls.count->getText(), "Presets needing thumbnails: 3");

    // The list of the last scan points into the documents as they were read
    // then: a run records each thumbnail in them, so the next scan lists none.
    writePresets (TEST_PLUGIN_VST2_PATH);
    runGeneration();
    EXPECT_EQ (controls.status->getText(), "Complete! Success: 3, Failed: 0");
    clickScan();
    EXPECT_EQ (controls.count->getText(), "Presets needing thumbnails: 0");
    EXPECT_EQ (getLogLines().back(), "No presets need thumbnails");
}

TEST_F (FavoritesScanTest, ADocumentGoneSinceTheLastScanKeepsWhatThatScanLoaded)
{
    placeDocument ("FXFavorites.xml", fxDocument);
    placeDocument ("InstFavorites.xml", instDocument);
    clickScan();
    ASSERT_EQ (controls.count->getText(), "Presets needing thumbnails: 3");

    const auto fxFile = sandbox.getHostDataFolder().getChildFile ("FXFavorites.xml");
    ASSERT_TRUE (fxFile.deleteFile());
    clickScan();

    const auto lines = getLogLines();
    ASSERT_GE (lines.size(), 2u);
    EXPECT_EQ (lines[1], "FXFavorites.xml not found");
    EXPECT_EQ (controls.count->getText(), "Presets needing thumbnails: 1") << "only the instrument favorite is listed";
    EXPECT_TRUE (std::find (lines.begin(), lines.end(), "  - Bright Lead.old (no thumbnail path set)") != lines.end());

    // The effect document that the first scan loaded is still held, with its
    // file; a run that records nothing in it neither writes nor re-creates it.
    writePresets ("/nowhere/Missing.so");
    runGeneration();
    EXPECT_EQ (controls.status->getText(), "Complete! Success: 0, Failed: 1");
    for (const auto& line : getLogLines())
        EXPECT_FALSE (line.contains ("Could not save")) << line;
    EXPECT_FALSE (fxFile.exists());
}

TEST_F (FavoritesScanTest, ADocumentThatCannotBeReadIsNotReportedAsOneThatDoesNotParse)
{
#if JUCE_WINDOWS
    GTEST_SKIP() << "on Windows a file's mode only marks it read-only: it stays readable";
#endif
    placeDocument ("FXFavorites.xml", fxDocument);
    placeDocument ("InstFavorites.xml", instDocument);
    const auto fxFile = sandbox.getHostDataFolder().getChildFile ("FXFavorites.xml");
    ASSERT_EQ (chmod (fxFile.getFullPathName().toRawUTF8(), 0), 0);
    const auto before = testing_support::readBytes (fxFile);

    {
        const testing_support::ScopedOrdinaryFileAccess asAUser;
        clickScan();
    }

    const auto lines = getLogLines();
    ASSERT_GE (lines.size(), 2u);
    EXPECT_EQ (lines[1], "ERROR: Could not read FXFavorites.xml: " + fxFile.getFullPathName() + " - Permission denied");
    EXPECT_EQ (controls.count->getText(), "Presets needing thumbnails: 1") << "the instrument document is still read";

    // Nothing of the effect document was loaded: the run's last save, which
    // rewrites each loaded document, leaves it alone.
    writePresets ("/nowhere/Missing.so");
    runGeneration();
    EXPECT_EQ (controls.status->getText(), "Complete! Success: 0, Failed: 1");
    struct stat status
    {
    };
    ASSERT_EQ (stat (fxFile.getFullPathName().toRawUTF8(), &status), 0);
    EXPECT_EQ (status.st_mode & 0777, 0u) << "the same file, never replaced";
    EXPECT_EQ (testing_support::readBytes (fxFile), before);
}

TEST_F (FavoritesScanTest, AScanOfThousandsListsEachFavoriteOnceInDocumentOrderWithTheCount)
{
    // Groups of 50; every third favorite has an image that exists and is
    // skipped, every fifth names a missing one.
    const auto makeDocument = [this] (const juce::String& kind, int favorites, std::vector<juce::String>& lines)
    {
        juce::String text ("<favorites>");

        for (int i = 0; i < favorites; ++i)
        {
            if (i % 50 == 0)
                text << "<kvrgroup name=\"" << kind << " " << i / 50 << "\">";

            const auto name = kind + " Preset " + juce::String (i);
            juce::String image;

            if (i % 3 == 0)
                image = existingImage.getFullPathName();
            else if (i % 5 == 0)
                image = getImages().getChildFile (name + ".jpg").getFullPathName();

            text << "<kvrpreset name=\"" << name << "\" file=\"/presets/" << name << ".preset\" image=\"" << image
                 << "\"/>";

            if (image.isEmpty())
                lines.push_back ("  - " + name + " (no thumbnail path set)");
            else if (i % 3 != 0)
                lines.push_back ("  - " + name + " (thumbnail file missing: " + image + ")");

            if (i % 50 == 49 || i == favorites - 1)
                text << "</kvrgroup>";
        }

        return text + "</favorites>";
    };

    std::vector<juce::String> fxLines, instLines;
    placeDocument ("FXFavorites.xml", makeDocument ("FX", 3000, fxLines).toRawUTF8());
    placeDocument ("InstFavorites.xml", makeDocument ("Inst", 1501, instLines).toRawUTF8());
    ASSERT_EQ (fxLines.size(), 2000u);
    ASSERT_EQ (instLines.size(), 1000u);

    clickScan();

    std::vector<juce::String> expected{ "Scanning: " + sandbox.getHostDataFolder().getFullPathName(), "",
                                        "=== FX Favorites: Found 2000 presets needing thumbnails ===", "" };
    expected.insert (expected.end(), fxLines.begin(), fxLines.end());
    expected.insert (expected.end(), { "", "=== Instrument Favorites: Found 1000 presets needing thumbnails ===", "" });
    expected.insert (expected.end(), instLines.begin(), instLines.end());
    expected.push_back ("Ready to generate thumbnails");

    // One line per listed favorite, in document order, and the count.
    EXPECT_EQ (getLogLines(), expected);
    EXPECT_EQ (controls.count->getText(), "Presets needing thumbnails: 3000");
}

TEST_F (FavoritesScanTest, ADocumentInAnotherEncodingIsSkippedWithTheReasonAndNeverRewritten)
{
    // Latin-1 bytes: "é" is the single byte 0xE9, which is no UTF-8; read as
    // UTF-8 it swallows the two bytes after it.
    const char latin1[] =
        "<favorites>\r\n  <kvrgroup name=\"Caf\xe9 au lait\">\r\n"
        "    <kvrpreset name=\"Caf\xe9 au lait\" file=\"/presets/Caf\xe9 au lait.preset\"/>\r\n"
        "    <kvrpreset name=\"Plain\" file=\"/presets/Plain.preset\"/>\r\n  </kvrgroup>\r\n</favorites>\r\n";
    const auto fxFile = sandbox.getHostDataFolder().getChildFile ("FXFavorites.xml");
    ASSERT_TRUE (fxFile.getParentDirectory().createDirectory());
    ASSERT_TRUE (fxFile.replaceWithData (latin1, sizeof (latin1) - 1));
    placeDocument ("InstFavorites.xml", instDocument);
    const auto before = testing_support::readBytes (fxFile);

    clickScan();

    const auto lines = getLogLines();
    ASSERT_GE (lines.size(), 2u);
    EXPECT_EQ (lines[1], "ERROR: FXFavorites.xml is not saved as UTF-8, UTF-16 or declared ISO-8859-1 text, so the "
                         "tool cannot write it back without damaging its characters. Its favorites are skipped and "
                         "the file is left unchanged.");
    EXPECT_EQ (controls.count->getText(), "Presets needing thumbnails: 1") << "only the instrument favorite is listed";
    EXPECT_TRUE (std::find (lines.begin(), lines.end(), "  - Bright Lead.old (no thumbnail path set)") != lines.end());

    // Nothing the run could do writes it: neither a thumbnail saved at once nor the last save.
    FavoritesDocument document;
    EXPECT_FALSE (document.load (fxFile));
    EXPECT_FALSE (document.canBeRewritten());
    EXPECT_TRUE (document.findPresetsNeedingThumbnails().empty());
    EXPECT_TRUE (document.saveRecordedImages()) << "nothing was recorded, so nothing is written";
    EXPECT_EQ (testing_support::readBytes (fxFile), before);

    // The same favorites as UTF-8, and as UTF-16 with a byte-order mark, are written back.
    for (const auto asUtf16 : { false, true })
    {
        ASSERT_TRUE (
            fxFile.replaceWithText (juce::String (juce::CharPointer_UTF8 ("<favorites><kvrgroup name=\"Caf\xc3\xa9\">"
                                                                          "<kvrpreset file=\"/p/A.preset\"/>"
                                                                          "</kvrgroup></favorites>")),
                                    asUtf16, asUtf16));
        FavoritesDocument readable;
        ASSERT_TRUE (readable.load (fxFile));
        EXPECT_TRUE (readable.canBeRewritten()) << (asUtf16 ? "UTF-16" : "UTF-8");
        auto found = readable.findPresetsNeedingThumbnails();
        ASSERT_EQ (found.size(), 1u);
        readable.recordImagePath (found[0], "/images/A.jpg");
        EXPECT_TRUE (readable.saveRecordedImages());
        const auto saved = juce::parseXML (fxFile);
        ASSERT_NE (saved, nullptr);
        EXPECT_EQ (saved->getChildByName ("kvrgroup")->getStringAttribute ("name"),
                   juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9")));
        EXPECT_TRUE (fxFile.loadFileAsString().contains ("image=\"/images/A.jpg\""));
    }
}
