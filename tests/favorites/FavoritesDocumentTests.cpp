#include "favorites/FavoritesDocument.h"
#include "support/Sandbox.h"

#include <gtest/gtest.h>

#include <csignal>
#include <map>

#if ! JUCE_WINDOWS
#include <sys/resource.h>
#endif

namespace
{
struct Expected
{
    juce::String presetFile, imagePath;
    int groupIndex, presetIndex;
};

struct FormatCase
{
    const char* rule;
    const char* xml; // $EXISTING, $MISSING and $FOLDER stand for paths in the sandbox
    std::vector<Expected> expected;
};

class FavoritesDocumentTest : public ::testing::Test
{
protected:
    juce::File writeDocument (const juce::String& text, const juce::String& name = "FXFavorites.xml") const
    {
        return sandbox.writeFile ("Host/" + name, text);
    }

    juce::String withSandboxPaths (juce::String text) const
    {
        return text.replace ("$EXISTING", existingImage.getFullPathName())
            .replace ("$MISSING", missingImage.getFullPathName())
            .replace ("$FOLDER", imageFolder.getFullPathName())
            .replace ("$EMPTY", emptyImage.getFullPathName());
    }

    testing_support::Sandbox sandbox;
    juce::File existingImage = sandbox.writeFile ("Images/Existing.jpg", "jpeg");
    juce::File imageFolder = existingImage.getParentDirectory();
    juce::File missingImage = imageFolder.getChildFile ("Missing.jpg");
    juce::File emptyImage = sandbox.writeFile ("Images/Empty.jpg", {});
};

juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

juce::String readText (const juce::File& file)
{
    const auto bytes = testing_support::readBytes (file);
    return juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), (int) bytes.getSize());
}

#if ! JUCE_WINDOWS
/** Makes every write to a file of this process fail (as a full disk would) while it lives. */
class FileSizeLimitOfZero final
{
public:
    FileSizeLimitOfZero()
    {
        getrlimit (RLIMIT_FSIZE, &previous);
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        auto limit = previous;
        limit.rlim_cur = 0;
        setrlimit (RLIMIT_FSIZE, &limit);
    }

    ~FileSizeLimitOfZero()
    {
        setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
    }

private:
    rlimit previous{};
    void (*previousHandler) (int) = nullptr;

    JUCE_DECLARE_NON_COPYABLE (FileSizeLimitOfZero)
};
#endif

} // namespace

TEST_F (FavoritesDocumentTest, CollectsExactlyTheFavoritesThatNeedAThumbnail)
{
    ASSERT_TRUE (emptyImage.existsAsFile());
    ASSERT_EQ (emptyImage.getSize(), 0);

    const FormatCase cases[] = {
        { "an empty and an absent image are both collected with an empty path",
          R"(<favorites><kvrgroup><kvrpreset file="/p/One.preset" image=""/><kvrpreset file="/p/Two.preset"/>
             </kvrgroup></favorites>)",
          { { "/p/One.preset", "", 0, 0 }, { "/p/Two.preset", "", 0, 1 } } },
        { "an existing image is skipped; a missing file or a folder as image is collected with its path",
          R"(<favorites><kvrgroup><kvrpreset file="/p/A.preset" image="$EXISTING"/>
             <kvrpreset file="/p/B.preset" image="$MISSING"/><kvrpreset file="/p/C.preset" image="$FOLDER"/>
             </kvrgroup></favorites>)",
          { { "/p/B.preset", "$MISSING", 0, 1 }, { "/p/C.preset", "$FOLDER", 0, 2 } } },
        { "an empty image file is no thumbnail: collected with its path",
          R"(<favorites><kvrgroup><kvrpreset file="/p/A.preset" image="$EMPTY"/></kvrgroup></favorites>)",
          { { "/p/A.preset", "$EMPTY", 0, 0 } } },
        { "favorites folder files are never collected, in any letter case",
          R"(<favorites><kvrgroup><kvrpreset file="/p/Pads.kxmlf"/><kvrpreset file="/p/Keys.KXMLI" image=""/>
             <kvrpreset file="/p/Mixed.KxMlF" image="$MISSING"/><kvrpreset file="/p/Leads.kXmLi"/>
             <kvrpreset file="/p/Pads.kxmlf.preset"/></kvrgroup></favorites>)",
          { { "/p/Pads.kxmlf.preset", "", 0, 4 } } },
        { "a favorite with an empty or absent file is never collected",
          R"(<favorites><kvrgroup><kvrpreset image=""/><kvrpreset file="" image="$MISSING"/>
             <kvrpreset file="/p/Kept.preset"/></kvrgroup></favorites>)",
          { { "/p/Kept.preset", "", 0, 2 } } },
        { "positions count own-tag siblings only, and tag names match in any letter case",
          R"(<favorites><kvrgroup><kvrpreset file="/p/G0.preset"/></kvrgroup><settings><kvrpreset file="/p/X.preset"/>
             </settings>text<KVRGROUP>loose text<note/><KvrPreset file="/p/G1P0.preset"/><divider/>
             <KVRPRESET file="/p/G1P1.preset"/></KVRGROUP></favorites>)",
          { { "/p/G0.preset", "", 0, 0 }, { "/p/G1P0.preset", "", 1, 0 }, { "/p/G1P1.preset", "", 1, 1 } } },
        { "favorites at any other depth are ignored, whatever the document element is called",
          R"(<anything><kvrpreset file="/p/TooHigh.preset"/><kvrgroup><folder><kvrpreset file="/p/TooDeep.preset"/>
             </folder><kvrgroup><kvrpreset file="/p/InnerGroup.preset"/></kvrgroup>
             <kvrpreset file="/p/Right.preset"><kvrpreset file="/p/Child.preset"/></kvrpreset></kvrgroup></anything>)",
          { { "/p/Right.preset", "", 0, 0 } } },
        { "a document without groups gives nothing", R"(<favorites version="1"/>)", {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rule);
        FavoritesDocument document;
        ASSERT_TRUE (document.load (writeDocument (withSandboxPaths (c.xml))));

        const auto entries = document.findPresetsNeedingThumbnails();
        ASSERT_EQ (entries.size(), c.expected.size());

        for (size_t i = 0; i < entries.size(); ++i)
        {
            const auto& entry = entries[i];
            EXPECT_EQ (entry.presetFile, c.expected[i].presetFile) << "entry " << i;
            EXPECT_EQ (entry.imagePath, withSandboxPaths (c.expected[i].imagePath)) << "entry " << i;
            EXPECT_EQ (entry.groupIndex, c.expected[i].groupIndex) << "entry " << i;
            EXPECT_EQ (entry.presetIndex, c.expected[i].presetIndex) << "entry " << i;
            EXPECT_FALSE (entry.imageExists);
            const auto element = entry.element.lock();
            ASSERT_NE (element, nullptr);
            EXPECT_EQ (element->getStringAttribute ("file"), entry.presetFile);
            EXPECT_TRUE (document.owns (entry)) << "points into the tree";
        }
    }
}

TEST_F (FavoritesDocumentTest, LoadingAFileThatIsNotThereKeepsTheEarlierDocument)
{
    FavoritesDocument document;
    const auto file = writeDocument (R"(<favorites><kvrgroup><kvrpreset file="/p/A.preset"/></kvrgroup></favorites>)");
    ASSERT_TRUE (document.load (file));
    const auto entries = document.findPresetsNeedingThumbnails();
    ASSERT_EQ (entries.size(), 1u);

    for (const auto& notAFile : { juce::File(), imageFolder, missingImage })
    {
        EXPECT_FALSE (document.load (notAFile)) << notAFile.getFullPathName();
        EXPECT_EQ (document.getFile(), file);
        EXPECT_TRUE (document.owns (entries[0])) << "the same tree";
    }

    EXPECT_EQ (document.findPresetsNeedingThumbnails().size(), 1u);
}

TEST_F (FavoritesDocumentTest, ADocumentThatDoesNotParseIsLoadedWithoutATreeAndNeverOverwritten)
{
    FavoritesDocument document;
    ASSERT_TRUE (document.load (writeDocument (R"(<favorites><kvrgroup><kvrpreset file="/p/A.preset"/>)"
                                               R"(</kvrgroup></favorites>)")));

    const struct
    {
        const char* situation;
        juce::String text;
        juce::String reason;
    } cases[] = {
        { "unclosed tags", "<favorites><kvrgroup>not closed", "unmatched tags" },
        { "40000 levels", "<favorites><kvrgroup>" + juce::String::repeatedString ("<kvrpreset file=\"/p/A\">", 40000),
          "nested deeper than 256 levels" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.situation);
        const auto broken = writeDocument (c.text, "InstFavorites.xml");
        const auto before = testing_support::readBytes (broken);

        const auto loaded = document.load (broken);
        EXPECT_TRUE (loaded.failed());
        EXPECT_TRUE (loaded.getErrorMessage().endsWith (" - " + c.reason)) << loaded.getErrorMessage();
        EXPECT_EQ (document.getFile(), broken);
        EXPECT_FALSE (document.isLoaded());
        EXPECT_TRUE (document.findPresetsNeedingThumbnails().empty());

        EXPECT_FALSE (document.save());
        EXPECT_EQ (testing_support::readBytes (broken), before);
    }
}

TEST_F (FavoritesDocumentTest, RemovesOnlyTheTemporaryFilesThatItsSavesLeaveBesideIt)
{
    const auto document = writeDocument ("<favorites/>");
    const auto folder = document.getParentDirectory();

    // The name that a save of this document gives its temporary file right now.
    const juce::TemporaryFile currentSave (document);
    ASSERT_TRUE (currentSave.getFile().create());

    const juce::StringArray leftovers{ "FXFavorites_temp1a2b3c4d.xml", "FXFavorites_temp0.xml",
                                       "FXFavorites_temp5f3_2.xml", "FXFavorites_tempabc12.xml" };
    const juce::StringArray kept{ "FXFavorites_temp.xml",       "FXFavorites_temp123456789.xml",
                                  "FXFavorites_tempXYZ.xml",    "FXFavorites_temp1a2b.xml.bak",
                                  "InstFavorites_temp1a2b.xml", ".FXFavorites_temp1a2b.xml",
                                  "FXFavorites_temp1a2b.txt",   "FXFavorites_temp12_.xml",
                                  "FXFavorites_temp5f_2.xml",   "fxfavorites_temp1a2b.xml",
                                  "FXFavorites_temp1A2B.xml" };

    for (const auto& name : leftovers)
        ASSERT_TRUE (folder.getChildFile (name).create());
    for (const auto& name : kept)
        ASSERT_TRUE (folder.getChildFile (name).create());
    ASSERT_TRUE (folder.getChildFile ("FXFavorites_temp99.xml").createDirectory());

    juce::StringArray removed;

    for (const auto& file : FavoritesDocument::removeInterruptedSaveFiles (document))
        removed.add (file.getFileName());

    removed.sort (false);
    auto expected = leftovers;
    expected.add (currentSave.getFile().getFileName());
    expected.sort (false);
    EXPECT_EQ (removed, expected);

    for (const auto& name : expected)
        EXPECT_FALSE (folder.getChildFile (name).exists()) << name;
    for (const auto& name : kept)
        EXPECT_TRUE (folder.getChildFile (name).existsAsFile()) << name;
    EXPECT_TRUE (folder.getChildFile ("FXFavorites_temp99.xml").isDirectory());
    EXPECT_TRUE (document.existsAsFile());
}

TEST_F (FavoritesDocumentTest, SetImagePathChangesOnlyTheElementInMemory)
{
    FavoritesDocument document;
    const auto file = writeDocument (R"(<favorites><kvrgroup><kvrpreset file="/p/A.preset" image="" rating="5"/>)"
                                     R"(<kvrpreset file="/p/B.preset" rating="3"/></kvrgroup></favorites>)");
    const auto before = testing_support::readBytes (file);
    ASSERT_TRUE (document.load (file));

    auto entries = document.findPresetsNeedingThumbnails();
    ASSERT_EQ (entries.size(), 2u);

    // The entry carries its own element, so the call lands in that tree whichever document it is made on.
    FavoritesDocument unrelated;
    entries[0].imageExists = true;
    EXPECT_TRUE (unrelated.setImagePath (entries[0], "/img/A.jpg"));
    EXPECT_TRUE (document.setImagePath (entries[1], "/img/B.jpg"));

    EXPECT_EQ (entries[0].imagePath, "/img/A.jpg");
    EXPECT_TRUE (entries[0].imageExists) << "imageExists is left as it was";
    EXPECT_EQ (entries[1].imagePath, "/img/B.jpg");
    EXPECT_FALSE (unrelated.isLoaded());

    const auto first = entries[0].element.lock();
    EXPECT_EQ (first->getAttributeName (1), "image") << "an existing attribute keeps its place";
    EXPECT_EQ (first->getStringAttribute ("image"), "/img/A.jpg");
    const auto second = entries[1].element.lock();
    EXPECT_EQ (second->getAttributeName (2), "image") << "a new attribute comes last";
    EXPECT_EQ (second->getStringAttribute ("image"), "/img/B.jpg");

    EXPECT_EQ (testing_support::readBytes (file), before) << "nothing is written to disk";

    FavoriteEntry withoutElement;
    withoutElement.imagePath = "/old.jpg";
    EXPECT_FALSE (document.setImagePath (withoutElement, "/img/C.jpg"));
    EXPECT_EQ (withoutElement.imagePath, "/old.jpg");
}

TEST_F (FavoritesDocumentTest, AnEntryFromATreeThatALaterLoadReplacedIsRefused)
{
    const auto xml = juce::String (R"(<favorites><kvrgroup><kvrpreset file="/p/A.preset"/></kvrgroup></favorites>)");

    struct ReloadCase
    {
        const char* how;
        juce::String secondText;
    };

    const ReloadCase cases[] = {
        { "the same document loaded again", xml },
        { "a document that does not parse", "<favorites><kvrgroup>not closed" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.how);
        FavoritesDocument document;
        ASSERT_TRUE (document.load (writeDocument (xml)));
        auto stale = document.findPresetsNeedingThumbnails();
        ASSERT_EQ (stale.size(), 1u);

        document.load (writeDocument (c.secondText, "Second.xml"));

        EXPECT_TRUE (stale[0].element.expired());
        EXPECT_FALSE (document.setImagePath (stale[0], "/img/A.jpg"));
        EXPECT_EQ (stale[0].imagePath, "");

        if (document.isLoaded())
        {
            const auto fresh = document.findPresetsNeedingThumbnails();
            ASSERT_EQ (fresh.size(), 1u);
            EXPECT_EQ (fresh[0].imagePath, "") << "the new tree is untouched";
        }
    }
}

TEST_F (FavoritesDocumentTest, SavesUtf8WithTheDeclarationCrLfAndAttributesWrappedAfterSixtyCharacters)
{
    FavoritesDocument document;
    ASSERT_TRUE (document.load (writeDocument (
        utf8 (R"(<favorites><kvrgroup name="Pads"><kvrpreset name="Größe")"
              R"( file="/presets/Warm Pad.preset" category="Pads and Strings"/></kvrgroup></favorites>)"))));
    auto entries = document.findPresetsNeedingThumbnails();
    ASSERT_EQ (entries.size(), 1u);
    ASSERT_TRUE (document.setImagePath (entries[0], "/img/Warm Pad.jpg"));

    ASSERT_TRUE (document.save());

    EXPECT_EQ (readText (document.getFile()),
               juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                             "\r\n"
                             "<favorites>\r\n"
                             "  <kvrgroup name=\"Pads\">\r\n"
                             "    <kvrpreset name=\"Gr&#246;&#223;e\" file=\"/presets/Warm Pad.preset\" "
                             "category=\"Pads and Strings\"\r\n"
                             "               image=\"/img/Warm Pad.jpg\"/>\r\n"
                             "  </kvrgroup>\r\n"
                             "</favorites>\r\n"));
}

TEST_F (FavoritesDocumentTest, KeepsEverythingButTheRecordedImagesThroughASaveOfARealisticDocument)
{
    const auto fixture = juce::File (THUMBGEN_FAVORITES_FIXTURES).getChildFile ("RealisticFavorites.xml");
    const auto file = writeDocument (fixture.loadFileAsString());

    FavoritesDocument document;
    ASSERT_TRUE (document.load (file));
    auto entries = document.findPresetsNeedingThumbnails();
    ASSERT_EQ (entries.size(), 5u);

    std::map<juce::String, juce::String> imageForFile;

    for (size_t i = 0; i < entries.size(); ++i)
    {
        const auto image = imageFolder.getChildFile (utf8 ("Größe – Pad ✓ ") + juce::String ((int) i) + ".jpg");
        ASSERT_TRUE (document.setImagePath (entries[i], image.getFullPathName()));
        imageForFile[entries[i].presetFile] = image.getFullPathName();
    }

    ASSERT_TRUE (document.save());

    const auto text = readText (file);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    EXPECT_EQ (text.replace ("\r\n", "").indexOfAnyOf ("\r\n"), -1) << "every line ends with CR LF";

    FavoritesDocument reloaded;
    ASSERT_TRUE (reloaded.load (file));
    const auto reloadedEntries = reloaded.findPresetsNeedingThumbnails();
    ASSERT_EQ (reloadedEntries.size(), entries.size()) << "the recorded images do not exist yet";

    for (const auto& entry : reloadedEntries)
        EXPECT_EQ (entry.imagePath, imageForFile[entry.presetFile]) << entry.presetFile;

    // What was loaded, with the recorded images set by hand, must equal what was saved.
    auto expected = juce::parseXML (fixture);
    ASSERT_NE (expected, nullptr);
    auto recorded = 0;

    for (auto* group : expected->getChildWithTagNameIterator ("kvrgroup"))
        for (auto* preset : group->getChildWithTagNameIterator ("kvrpreset"))
            if (auto found = imageForFile.find (preset->getStringAttribute ("file")); found != imageForFile.end())
            {
                preset->setAttribute ("image", found->second);
                ++recorded;
            }

    EXPECT_EQ (recorded, 5);
    const auto onDisk = juce::parseXML (file);
    ASSERT_NE (onDisk, nullptr);
    EXPECT_TRUE (onDisk->isEquivalentTo (expected.get(), false)) << onDisk->toString().toStdString() << "\nexpected\n"
                                                                 << expected->toString().toStdString();
}

TEST_F (FavoritesDocumentTest, DoesNotRecreateADocumentRemovedAfterLoading)
{
    FavoritesDocument neverLoaded;
    EXPECT_FALSE (neverLoaded.save());

    FavoritesDocument document;
    const auto file = writeDocument (R"(<favorites><kvrgroup><kvrpreset file="/p/A.preset"/></kvrgroup></favorites>)");
    ASSERT_TRUE (document.load (file));
    ASSERT_TRUE (file.deleteFile());

    EXPECT_FALSE (document.save());
    EXPECT_FALSE (file.exists());
}

// Both failures are made with POSIX means (a file-size limit, the longest file
// name of the file system); Windows has neither in this form.
#if ! JUCE_WINDOWS
TEST_F (FavoritesDocumentTest, LeavesTheOldDocumentWholeWhenTheNewOneCannotBeWritten)
{
    // The longest file name the file system allows: the temporary file that the
    // save writes first, named after the document plus a suffix, cannot be
    // created beside it (this holds for root too, unlike permission bits).
    const auto longName = juce::String::repeatedString ("F", 251) + ".xml";
    const auto xml = juce::String (R"(<favorites><kvrgroup><kvrpreset file="/p/A.preset"/></kvrgroup></favorites>)");

    struct FailureCase
    {
        const char* how;
        juce::String documentName;
        bool limitFileSize;
        const char* reason;
    };

    const FailureCase cases[] = {
        { "the temporary file cannot be created beside the document", longName, false, "File name too long" },
        { "no byte can be written to the temporary file", "FXFavorites.xml", true, "File too large" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.how);
        // Written straight into place: a write through a temporary file would fail for the long name.
        const auto file = sandbox.getHome().getChildFile ("Host").getChildFile (c.documentName);
        ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (file.appendText (xml));
        ASSERT_TRUE (file.existsAsFile());
        const auto before = testing_support::readBytes (file);

        FavoritesDocument document;
        ASSERT_TRUE (document.load (file));
        auto entries = document.findPresetsNeedingThumbnails();
        ASSERT_EQ (entries.size(), 1u);
        document.setImagePath (entries[0], "/img/A.jpg");

        {
            std::unique_ptr<FileSizeLimitOfZero> limit;

            if (c.limitFileSize)
                limit = std::make_unique<FileSizeLimitOfZero>();

            const auto saved = document.save();
            EXPECT_FALSE (saved.wasOk());
            EXPECT_EQ (saved.getErrorMessage(), c.reason);
        }

        EXPECT_EQ (testing_support::readBytes (file), before);
        EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1)
            << "no temporary file is left behind";
        file.deleteFile();
    }
}
#endif
