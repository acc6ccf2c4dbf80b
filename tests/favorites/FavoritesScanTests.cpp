/*
 * Drives the main window's favorites scan against real files in a sandbox and checks the log, the
 * list, the labels and the buttons it leaves. A test puts the effect and instrument documents in
 * place, clicks the scan button, runs the message loop until the status label says the scan is
 * complete, then compares what the window shows with lines built from the same sandbox paths. The
 * fixture builds a window before the test body runs, so tests that depend on a fresh log or on
 * start-up work replace it once their files are written. Later tests scan twice, or load a
 * document directly, to pin down when a loaded tree is replaced, kept or refused.
 */
#include "support/MessageLoop.h"
#include "support/Sandbox.h"
#include "support/SmallFileSystem.h"
#include "ui/MainComponent.h"

#include <gtest/gtest.h>
#include <regex>
#include <sys/stat.h>

namespace
{
// Leaves the document absent, which the scan logs as "not found"; an empty string would instead
// create an empty file.
const char* const notThere = nullptr;
// Recognized by its address, not its text, so a case has to pass this constant itself.
const char* const aFolder = "<folder>";

// Effect favorites: one without an image, one whose image is missing, one whose
// image exists, one favorites folder file.
const char* const fxDocument = R"(<favorites>
  <kvrgroup name="Pads">
    <kvrpreset name="Warm" file="/presets/Warm Pad.preset" image=""/>
    <kvrpreset name="Glass" file="/presets/Glass.preset" image="$IMAGES/Glass.jpg"/>
    <kvrpreset name="Done" file="/presets/Done.preset" image="$IMAGES/Existing.jpg"/>
    <kvrpreset name="Folder" file="/presets/Pads.kxmlf"/>
  </kvrgroup>
</favorites>)";

// An effect document nested far deeper than the parser can take.
const juce::String deepDocument = "<favorites><kvrgroup>" + juce::String::repeatedString ("<kvrpreset>", 40000);

// The file name has two dots and the expected lines show "Bright Lead.old", so only the last
// extension is dropped. The preset has no image attribute at all, which is reported just like the
// empty one of "Warm".
const char* const instDocument = R"(<favorites>
  <kvrgroup name="Leads"><kvrpreset name="Bright" file="/presets/Bright Lead.old.preset"/></kvrgroup>
</favorites>)";

// One row of the scan table. The expected count, list size and button state are not stored here:
// the test derives them from the expected lines that start with "  - ".
struct ScanCase
{
    // Shown with a failure through SCOPED_TRACE, as the rows share one loop.
    const char* situation;
    const char* fx;                          // document text, notThere or aFolder
    const char* inst;                        // document text, notThere or aFolder
    std::vector<juce::String> expectedLines; // after the time stamps; $HOST and $IMAGES stand for sandbox folders
};

// Googletest builds a new fixture for each test, so files and windows do not carry over between
// tests. Within one test they do, and a test that runs several situations has to clear up between
// them.
class FavoritesScanTest : public ::testing::Test
{
protected:
    // Has to be the same folder that existingImage is written to, because the documents refer to
    // that image as $IMAGES/Existing.jpg. It only forms the path and creates nothing.
    juce::File getImages() const
    {
        return sandbox.getHostDataFolder().getChildFile ("Images").getChildFile ("Favorites");
    }

    // The forms with a slash are replaced first. If "$HOST" went first, "$HOST/FXFavorites.xml"
    // would keep its forward slash after the folder name and no longer equal the logged path where
    // the separator is a backslash. "Scanning: $HOST" has no slash and is left for the third
    // replacement.
    juce::String withSandboxPaths (const juce::String& text) const
    {
        // Written with the platform's separator, as the tool writes paths.
        return text.replace ("$IMAGES/", getImages().getFullPathName() + juce::File::getSeparatorString())
            .replace ("$HOST/", sandbox.getHostDataFolder().getFullPathName() + juce::File::getSeparatorString())
            .replace ("$HOST", sandbox.getHostDataFolder().getFullPathName())
            .replace ("$IMAGES", getImages().getFullPathName());
    }

    // With notThere this does nothing, so it does not remove a document from an earlier step; the
    // caller deletes that first. A failed ASSERT_TRUE returns from this helper only: the failure
    // is recorded, but the calling test goes on.
    void placeDocument (const juce::String& name, const char* text) const
    {
        const auto file = sandbox.getHostDataFolder().getChildFile (name);

        // Both comparisons are between pointers. They come before the text is used, so the folder
        // marker is not written out as a document.
        if (text == aFolder)
            ASSERT_TRUE (file.createDirectory().wasOk());
        else if (text != notThere)
            ASSERT_TRUE (file.replaceWithText (withSandboxPaths (text)));
    }

    /** Clicks "Scan for Presets" and runs the message loop until the scan has ended. */
    void clickScan()
    {
        // After an earlier scan the label already reads "Scan complete", and the wait below would
        // end before the new click was handled. Any other text makes the wait depend on this scan.
        component->statusLabel.setText ("waiting for the scan", juce::dontSendNotification);
        // triggerClick only posts a message, so the scan cannot start until the loop below runs.
        component->scanButton.triggerClick();
        ASSERT_TRUE (
            testing_support::pumpUntil ([this] { return component->statusLabel.getText() == "Scan complete"; }));
    }

    /** The log's lines without their "[H:MM:SS] " prefixes, which every line must have. */
    std::vector<juce::String> getLogLines() const
    {
        // Each log line ends in a line break. The last one is cut off before splitting, as it
        // would otherwise yield an extra empty entry. A blank log line still carries its stamp and
        // comes back as an empty string.
        const auto text = component->logDisplay.getText();
        EXPECT_TRUE (text.endsWith ("\n"));

        std::vector<juce::String> lines;
        // Hours run from 0 to 23 without a leading zero, while minutes and seconds have two
        // digits: "[9:05:07] " matches and "[09:05:07] " does not. The closing space belongs to
        // the stamp and is removed with it.
        const std::regex stamp (R"(^\[([0-9]|1[0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]\] )");

        for (const auto& line : juce::StringArray::fromTokens (text.dropLastCharacters (1), "\n", ""))
        {
            std::smatch match;
            // Kept in a variable because the match holds iterators into this string.
            const auto raw = line.toStdString();
            EXPECT_TRUE (std::regex_search (raw, match, stamp)) << raw;
            // Without a match the length is 0, so a line lacking its stamp is returned whole and
            // also shows up in the caller's comparison.
            lines.push_back (juce::String (raw.substr ((size_t) match.length())));
        }

        return lines;
    }

    // Members are built in this order and destroyed in reverse, so the sandbox is there before the
    // window and outlives it.
    testing_support::Sandbox sandbox;
    // Built before the test body writes its documents. Tests assign a new window here when they
    // need an empty log or a second start-up.
    std::unique_ptr<MainComponent> component = std::make_unique<MainComponent>();
    // The content is no real picture. The scan still treats the favorite as done, so it is the
    // file's existence that counts.
    juce::File existingImage = sandbox.writeFile (".config/Kivrel/Host/Images/Favorites/Existing.jpg", "jpeg");
};
} // namespace

// Each row runs in a new window, so the whole log can be compared, not just its end. Both
// documents are handled in every row: an error in one must not keep the other from being listed.
TEST_F (FavoritesScanTest, LogsCountsAndEnablesGenerationForEachSituation)
{
    // A document that loads gets a blank line, a heading with its own count and another blank
    // line, even when the count is 0; one that is missing or fails gets a single line instead. In
    // the first row the effect document has four presets but counts 2, because "Done" has its
    // image and "Folder" names a .kxmlf file. With one instrument preset the total is 3.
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
        // The previous row may have left a file or a folder under this name. A folder would block
        // writing the next document, and a leftover file would be scanned in a row that expects
        // none.
        host.getChildFile ("FXFavorites.xml").deleteRecursively();
        host.getChildFile ("InstFavorites.xml").deleteRecursively();
        placeDocument ("FXFavorites.xml", c.fx);
        placeDocument ("InstFavorites.xml", c.inst);
        // Drops the previous row's log and list. The new window is constructed before the old one
        // is destroyed, so both exist for a moment.
        component = std::make_unique<MainComponent>();

        clickScan();

        std::vector<juce::String> expectedLines;

        for (const auto& line : c.expectedLines)
            expectedLines.push_back (withSandboxPaths (line));

        EXPECT_EQ (getLogLines(), expectedLines);

        // Counted from the expected lines, so a new row needs no separate total. The first row
        // gives 2 + 1 = 3, the error rows with a valid instrument document give 1, and the rest
        // give 0.
        auto count = 0;

        for (const auto& line : expectedLines)
            count += line.startsWith ("  - ") ? 1 : 0;

        EXPECT_EQ ((int) component->presetsNeedingThumbnails.size(), count);
        EXPECT_EQ (component->presetCountLabel.getText(), "Presets needing thumbnails: " + juce::String (count));
        EXPECT_EQ (component->statusLabel.getText(), "Scan complete");
        // Generation depends on there being something to generate, while the scan button must come
        // back after every outcome, including two unreadable documents.
        EXPECT_EQ (component->generateButton.isEnabled(), count > 0);
        EXPECT_TRUE (component->scanButton.isEnabled());
        EXPECT_FALSE (component->stopButton.isEnabled());
        EXPECT_EQ (component->progress, 0.0);
    }
}

// Only the "_temp" names may go. The backup file shares the document's name up to the underscore
// and has to survive, which guards against a pattern that is too wide.
TEST_F (FavoritesScanTest, AtStartUpRemovesWhatInterruptedSavesLeftBesideEitherDocument)
{
    const auto host = sandbox.getHostDataFolder();
    const auto fxLeftover = sandbox.writeFile (".config/Kivrel/Host/FXFavorites_temp1f2e.xml", "<favorites");
    // Empty, unlike the other leftover, and with an underscore inside its suffix: neither may keep
    // it from being removed.
    const auto instLeftover = sandbox.writeFile (".config/Kivrel/Host/InstFavorites_temp7_2.xml", "");
    const auto other = sandbox.writeFile (".config/Kivrel/Host/FXFavorites_backup.xml", "<favorites/>");

    // The fixture's own window was built before these files existed, so a second start-up is
    // needed to find them.
    component = std::make_unique<MainComponent>();
    ASSERT_TRUE (testing_support::pumpPendingMessages()); // the start-up steps follow the window

    // No scan was clicked, so these two lines are the whole log, the effect document's leftover
    // first.
    EXPECT_EQ (getLogLines(), (std::vector<juce::String>{
                                  "Removed a temporary file left by an interrupted save: FXFavorites_temp1f2e.xml",
                                  "Removed a temporary file left by an interrupted save: InstFavorites_temp7_2.xml" }));
    EXPECT_FALSE (fxLeftover.exists());
    EXPECT_FALSE (instLeftover.exists());
    EXPECT_TRUE (other.existsAsFile());
}

TEST_F (FavoritesScanTest, ListsEffectFavoritesFirstEachPointingIntoItsOwnDocument)
{
    placeDocument ("FXFavorites.xml", fxDocument);
    placeDocument ("InstFavorites.xml", instDocument);

    clickScan();

    const auto& list = component->presetsNeedingThumbnails;
    // An ASSERT, because the loop below uses the list's size to index an array of three expected
    // entries.
    ASSERT_EQ (list.size(), 3u);

    const auto host = sandbox.getHostDataFolder();
    EXPECT_EQ (component->fxFavorites.getFile(), host.getChildFile ("FXFavorites.xml"));
    EXPECT_EQ (component->instFavorites.getFile(), host.getChildFile ("InstFavorites.xml"));

    // The preset index counts within the group and starts again in the other document. "Warm Pad"
    // and "Bright Lead.old" are therefore both group 0, preset 0, and only the document tells them
    // apart, which is why each row carries a reference to its owner.
    const struct
    {
        const char* presetFile;
        juce::String imagePath;
        FavoritesDocument& document;
        int presetIndex;
    } expected[] = {
        { "/presets/Warm Pad.preset", "", component->fxFavorites, 0 },
        { "/presets/Glass.preset", getImages().getChildFile ("Glass.jpg").getFullPathName(), component->fxFavorites,
          1 },
        { "/presets/Bright Lead.old.preset", "", component->instFavorites, 0 },
    };

    for (size_t i = 0; i < list.size(); ++i)
    {
        SCOPED_TRACE (expected[i].presetFile);
        EXPECT_EQ (list[i].presetFile, expected[i].presetFile);
        EXPECT_EQ (list[i].imagePath, expected[i].imagePath);
        EXPECT_EQ (list[i].groupIndex, 0);
        EXPECT_EQ (list[i].presetIndex, expected[i].presetIndex);
        EXPECT_TRUE (expected[i].document.owns (list[i]));
    }
}

// Proves that a scan starts from the files and not from what memory holds. Both results are copied
// before the second scan, because that scan replaces the window's list.
TEST_F (FavoritesScanTest, ScanningAgainReloadsBothDocumentsAndGivesTheSameLinesAndList)
{
    placeDocument ("FXFavorites.xml", fxDocument);
    placeDocument ("InstFavorites.xml", instDocument);

    clickScan();
    const auto firstLines = getLogLines();
    const auto firstList = component->presetsNeedingThumbnails;

    // A path recorded in memory by a run that was stopped before saving is lost by the next scan.
    auto recorded = component->presetsNeedingThumbnails.front();
    // Changes the loaded tree but not the file. Had the change survived the next scan, this
    // favorite would have an existing image and the list would shrink from 3 entries to 2.
    ASSERT_TRUE (component->fxFavorites.setImagePath (recorded, existingImage.getFullPathName()));

    clickScan();

    EXPECT_EQ (getLogLines(), firstLines);

    const auto& list = component->presetsNeedingThumbnails;
    ASSERT_EQ (list.size(), firstList.size());

    for (size_t i = 0; i < list.size(); ++i)
    {
        EXPECT_EQ (list[i].presetFile, firstList[i].presetFile);
        EXPECT_EQ (list[i].imagePath, firstList[i].imagePath);
        EXPECT_EQ (list[i].groupIndex, firstList[i].groupIndex);
        EXPECT_EQ (list[i].presetIndex, firstList[i].presetIndex);
    }

    // An entry refers to its element weakly, so it has to be locked before use. It also means that
    // the copies in firstList and recorded do not keep the first scan's tree alive.
    const auto element = list.front().element.lock();
    ASSERT_NE (element, nullptr);
    EXPECT_EQ (element->getStringAttribute ("image"), "");
    EXPECT_TRUE (component->fxFavorites.owns (list.front()));
    // Recording into an entry from before the reload has to fail, not land in the new tree, even
    // though its indices would still fit.
    EXPECT_FALSE (component->fxFavorites.setImagePath (recorded, existingImage.getFullPathName()))
        << "an entry of the earlier scan refers to a tree that is gone";
}

// A missing file neither clears nor replaces the tree loaded earlier, yet its favorites are left
// out of the new list. Keeping the tree means that entries taken from the earlier scan still
// belong to the document.
TEST_F (FavoritesScanTest, ADocumentGoneSinceTheLastScanKeepsWhatThatScanLoaded)
{
    placeDocument ("FXFavorites.xml", fxDocument);
    placeDocument ("InstFavorites.xml", instDocument);
    clickScan();
    // A copy, as the second scan replaces the list it comes from.
    const auto fxEntry = component->presetsNeedingThumbnails.front();
    ASSERT_TRUE (component->fxFavorites.owns (fxEntry));

    ASSERT_TRUE (sandbox.getHostDataFolder().getChildFile ("FXFavorites.xml").deleteFile());
    clickScan();

    const auto lines = getLogLines();
    // Guards the access to the second line; the first is the "Scanning" line.
    ASSERT_GE (lines.size(), 2u);
    EXPECT_EQ (lines[1], "FXFavorites.xml not found");
    EXPECT_TRUE (component->fxFavorites.owns (fxEntry)) << "the same tree";
    EXPECT_EQ (component->fxFavorites.getFile(), sandbox.getHostDataFolder().getChildFile ("FXFavorites.xml"));
    ASSERT_EQ (component->presetsNeedingThumbnails.size(), 1u) << "only the instrument favorite is listed";
    EXPECT_EQ (component->presetsNeedingThumbnails[0].presetFile, "/presets/Bright Lead.old.preset");
}

// The text is valid XML, so a message about parsing would mislead the user. The reason from the
// system has to reach the log instead.
TEST_F (FavoritesScanTest, ADocumentThatCannotBeReadIsNotReportedAsOneThatDoesNotParse)
{
#if JUCE_WINDOWS
    GTEST_SKIP() << "on Windows a file's mode only marks it read-only: it stays readable";
#endif
    placeDocument ("FXFavorites.xml", fxDocument);
    placeDocument ("InstFavorites.xml", instDocument);
    const auto fxFile = sandbox.getHostDataFolder().getChildFile ("FXFavorites.xml");
    ASSERT_EQ (chmod (fxFile.getFullPathName().toRawUTF8(), 0), 0);

    {
        // Mode 0 does not stop a superuser from reading, so the scan runs while this object lives.
        // Its scope ends before the checks.
        const testing_support::ScopedOrdinaryFileAccess asAUser;
        clickScan();
    }

    const auto lines = getLogLines();
    ASSERT_GE (lines.size(), 2u);
    EXPECT_EQ (lines[1], "ERROR: Could not read FXFavorites.xml: " + fxFile.getFullPathName() + " - Permission denied");
    EXPECT_FALSE (component->fxFavorites.isLoaded());
    ASSERT_EQ (component->presetsNeedingThumbnails.size(), 1u) << "the instrument document is still read";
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
            // Groups open at 0, 50, 100 and so on. With 1501 favorites the last one, number 1500,
            // opens group 30 alone, and the test for the final index further down closes it.
            if (i % 50 == 0)
                text << "<kvrgroup name=\"" << kind << " " << i / 50 << "\">";

            const auto name = kind + " Preset " + juce::String (i);
            juce::String image;

            // The order decides multiples of 15: number 15 gets the existing image and is skipped,
            // while 5 and 10 name a missing one. Number 1 gets no image.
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
    // The temporary string lives until the call returns, so the raw pointer stays valid while the
    // document is written.
    placeDocument ("FXFavorites.xml", makeDocument ("FX", 3000, fxLines).toRawUTF8());
    placeDocument ("InstFavorites.xml", makeDocument ("Inst", 1501, instLines).toRawUTF8());
    // Checks the generator itself. Of 0 to 2999, 1000 are multiples of 3, leaving 2000; of 0 to
    // 1500, 501 are, leaving 1000.
    ASSERT_EQ (fxLines.size(), 2000u);
    ASSERT_EQ (instLines.size(), 1000u);

    clickScan();

    std::vector<juce::String> expected{ "Scanning: " + sandbox.getHostDataFolder().getFullPathName(), "",
                                        "=== FX Favorites: Found 2000 presets needing thumbnails ===", "" };
    expected.insert (expected.end(), fxLines.begin(), fxLines.end());
    expected.insert (expected.end(), { "", "=== Instrument Favorites: Found 1000 presets needing thumbnails ===", "" });
    expected.insert (expected.end(), instLines.begin(), instLines.end());
    expected.push_back ("Ready to generate thumbnails");

    EXPECT_EQ (getLogLines(), expected);
    EXPECT_EQ (component->presetCountLabel.getText(), "Presets needing thumbnails: 3000");

    const auto& list = component->presetsNeedingThumbnails;
    ASSERT_EQ (list.size(), 3000u);

    for (size_t i = 0; i < list.size(); ++i)
    {
        // The list is one run, effect entries first: entry 2000 is compared with instLines[0],
        // which is "Inst Preset 1".
        const auto& listed = i < fxLines.size() ? fxLines[i] : instLines[i - fxLines.size()];
        // The " (" after the name keeps "FX Preset 1" from passing for "FX Preset 10". ASSERT
        // stops at the first wrong entry, as one shift would otherwise fail for thousands.
        ASSERT_TRUE (listed.startsWith ("  - " + juce::File (list[i].presetFile).getFileNameWithoutExtension() + " ("))
            << "entry " << i << " is " << list[i].presetFile;
    }
}

// A document is accepted only if it can be written back intact. The first half checks that refusal
// in the window and in the document class; the second checks that accented text as such is not the
// obstacle.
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
    // Written as raw bytes, because going through a string would convert the encoding under test.
    // The array's closing zero is left out.
    ASSERT_TRUE (fxFile.replaceWithData (latin1, sizeof (latin1) - 1));
    placeDocument ("InstFavorites.xml", instDocument);
    const auto before = testing_support::readBytes (fxFile);

    clickScan();

    const auto lines = getLogLines();
    ASSERT_GE (lines.size(), 2u);
    EXPECT_EQ (lines[1], "ERROR: FXFavorites.xml is not saved as UTF-8 or UTF-16 text, so the tool cannot write it "
                         "back without damaging its characters. Its favorites are skipped and the file is left "
                         "unchanged.");
    ASSERT_EQ (component->presetsNeedingThumbnails.size(), 1u) << "only the instrument favorite is listed";
    EXPECT_EQ (component->presetsNeedingThumbnails[0].presetFile, "/presets/Bright Lead.old.preset");

    // Nothing the run could do writes it: neither a thumbnail saved at once nor the last save.
    FavoritesDocument document;
    EXPECT_FALSE (document.load (fxFile));
    EXPECT_FALSE (document.canBeRewritten());
    EXPECT_TRUE (document.findPresetsNeedingThumbnails().empty());
    EXPECT_FALSE (document.saveRecordedImages());
    EXPECT_FALSE (document.save());
    EXPECT_EQ (testing_support::readBytes (fxFile), before);

    // The same favorites as UTF-8, and as UTF-16 with a byte-order mark, are written back.
    for (const auto asUtf16 : { false, true })
    {
        // The flag is passed twice: once for UTF-16 and once for the byte-order mark.
        // CharPointer_UTF8 is needed because a plain char literal is expected to be ASCII when
        // made into a juce::String.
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
        // Read back from disk, so the accented name is checked after a full round trip. Both this
        // parse and the text search below decode the file first and hold for either encoding.
        const auto saved = juce::parseXML (fxFile);
        ASSERT_NE (saved, nullptr);
        EXPECT_EQ (saved->getChildByName ("kvrgroup")->getStringAttribute ("name"),
                   juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9")));
        EXPECT_TRUE (fxFile.loadFileAsString().contains ("image=\"/images/A.jpg\""));
    }
}
