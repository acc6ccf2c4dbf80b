/*
 * Exercises FavoritesDocument on real files in a sandbox, from listing the favorites that need a
 * thumbnail to writing their images back. The usual path is load, findPresetsNeedingThumbnails,
 * recordImagePath for some entries, saveRecordedImages, and then takeImagesNotRecorded for the
 * images that found no place. Entries hold weak references into the loaded tree, so they are good
 * only until the next load. A save reads the document on disk again and edits that text, which is
 * why many tests change the file between load and save. Files are compared as bytes or exact text,
 * since all but the image attributes must survive. Failures are produced with process limits,
 * permissions and hooks that last for a scope.
 */
#include "favorites/FavoritesDocument.h"
#include "host/HostFilePlatform.h"
#include "host/HostFiles.h"
#include "support/Bytes.h"
#include "support/Sandbox.h"
#include "support/SmallFileSystem.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <map>

#if ! JUCE_WINDOWS
#include <sys/resource.h>
#include <sys/stat.h>
#endif

namespace
{
// The image path may contain the same placeholders as the document text and is expanded before the
// comparison. Both indexes count from 0.
struct Expected
{
    juce::String presetFile, imagePath;
    int groupIndex, presetIndex;
};

// The expected entries stand in document order, which is also the order the listing must return.
// The rule text is what a failure shows.
struct FormatCase
{
    const char* rule;
    const char* xml; // $EXISTING, $MISSING and $FOLDER stand for paths in the sandbox
    std::vector<Expected> expected;
};

// The image paths cover the states a listing has to tell apart: a file with content, an empty
// file, a folder, and a path with nothing at it.
class FavoritesDocumentTest : public ::testing::Test
{
protected:
    // Documents go into the sandbox's Host folder. Tests that need a second document beside the
    // first pass another name, so that the first file stays on disk.
    juce::File writeDocument (const juce::String& text, const juce::String& name = "FXFavorites.xml") const
    {
        return sandbox.writeFile ("Host/" + name, text);
    }

    // Used on the document and on the expected paths alike, so both sides name the same sandbox
    // file. Text without a placeholder comes back unchanged.
    juce::String withSandboxPaths (juce::String text) const
    {
        return text.replace ("$EXISTING", existingImage.getFullPathName())
            .replace ("$MISSING", missingImage.getFullPathName())
            .replace ("$FOLDER", imageFolder.getFullPathName())
            .replace ("$EMPTY", emptyImage.getFullPathName());
    }

    // Must stay the first member: the initialisers below write their files through it, and members
    // are initialised in the order of their declaration.
    testing_support::Sandbox sandbox;
    juce::File existingImage = sandbox.writeFile ("Images/Existing.jpg", "jpeg");
    juce::File imageFolder = existingImage.getParentDirectory();
    // getChildFile only forms a path; nothing is created there.
    juce::File missingImage = imageFolder.getChildFile ("Missing.jpg");
    juce::File emptyImage = sandbox.writeFile ("Images/Empty.jpg", {});
};

// JUCE's plain constructor from a char pointer expects ASCII, so literals with umlauts or a tick
// mark have to be decoded explicitly.
juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

// Decodes the raw bytes as UTF-8 without the detection of encodings that loadFileAsString does. It
// suits the UTF-8 documents; the tests of other encodings compare bytes instead.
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
    // The previous limit and signal handler are kept for the destructor. The limit applies to the
    // whole process, so an object of this class should live just as long as the save under test.
    FileSizeLimitOfZero()
    {
        getrlimit (RLIMIT_FSIZE, &previous);
        // Exceeding the limit raises SIGXFSZ, which ends the process by default. With the signal
        // ignored first, the write returns an error that the code under test can report.
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        auto limit = previous;
        // Lowers only the soft limit. The hard limit stays as it was, so an ordinary user's
        // process may raise the soft one again in the destructor.
        limit.rlim_cur = 0;
        setrlimit (RLIMIT_FSIZE, &limit);
    }

    ~FileSizeLimitOfZero()
    {
        // The limit is lifted before the handler returns, so there is no moment at which a write
        // could raise the signal with its default action in force.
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

// Positions count the favorites that are skipped too: in the second case A has an image and is not
// listed, yet B keeps preset index 1. In the case about positions, settings and its favorite count
// for nothing, so KVRGROUP is group 1; note and divider are passed over, so its two favorites are
// 0 and 1. These indexes identify the element in the document, not the place in the returned list.
TEST_F (FavoritesDocumentTest, CollectsExactlyTheFavoritesThatNeedAThumbnail)
{
    // If the sandbox had not created the empty file, the $EMPTY case would only repeat the one
    // about a missing file.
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
        // Fatal on purpose: the loop below indexes the expected list with the same counter.
        ASSERT_EQ (entries.size(), c.expected.size());

        for (size_t i = 0; i < entries.size(); ++i)
        {
            const auto& entry = entries[i];
            EXPECT_EQ (entry.presetFile, c.expected[i].presetFile) << "entry " << i;
            EXPECT_EQ (entry.imagePath, withSandboxPaths (c.expected[i].imagePath)) << "entry " << i;
            EXPECT_EQ (entry.groupIndex, c.expected[i].groupIndex) << "entry " << i;
            EXPECT_EQ (entry.presetIndex, c.expected[i].presetIndex) << "entry " << i;
            EXPECT_FALSE (entry.imageExists);
            // The entry refers to its element weakly. Locking it proves that the tree is still
            // there and keeps the element alive for the comparison.
            const auto element = entry.element.lock();
            ASSERT_NE (element, nullptr);
            EXPECT_EQ (element->getStringAttribute ("file"), entry.presetFile);
            EXPECT_TRUE (document.owns (entry)) << "points into the tree";
        }
    }
}

// A load that finds no file to read must leave the object as it was: same file, same tree, and
// entries handed out earlier still valid. The next test covers the other kind of failure, where a
// file is there but cannot be parsed and the old tree is dropped.
TEST_F (FavoritesDocumentTest, LoadingAFileThatIsNotThereKeepsTheEarlierDocument)
{
    FavoritesDocument document;
    const auto file = writeDocument (R"(<favorites><kvrgroup><kvrpreset file="/p/A.preset"/></kvrgroup></favorites>)");
    ASSERT_TRUE (document.load (file));
    const auto entries = document.findPresetsNeedingThumbnails();
    ASSERT_EQ (entries.size(), 1u);

    // An empty path, a folder, and a path at which nothing exists.
    for (const auto& notAFile : { juce::File(), imageFolder, missingImage })
    {
        EXPECT_FALSE (document.load (notAFile)) << notAFile.getFullPathName();
        EXPECT_EQ (document.getFile(), file);
        EXPECT_TRUE (document.owns (entries[0])) << "the same tree";
    }

    EXPECT_EQ (document.findPresetsNeedingThumbnails().size(), 1u);
}

// Here a failed load does take effect: the document now refers to the broken file and has no tree.
// A good document is loaded first so that there is an earlier tree that must not survive, since
// its favorites would otherwise be attributed to the wrong file.
TEST_F (FavoritesDocumentTest, ADocumentThatDoesNotParseIsLoadedWithoutATreeAndNeverOverwritten)
{
    FavoritesDocument document;
    ASSERT_TRUE (document.load (writeDocument (R"(<favorites><kvrgroup><kvrpreset file="/p/A.preset"/>)"
                                               R"(</kvrgroup></favorites>)")));

    // The reason is a fragment looked for in the error message. The 40000 tags are never closed
    // either, yet the message must name the depth, so the depth is checked before the missing end
    // tags are noticed. In the last case the bytes C3 A9 are é in UTF-8, which the US-ASCII
    // declaration contradicts.
    const struct
    {
        const char* situation;
        juce::String text;
        juce::String reason;
    } cases[] = {
        { "unclosed tags", "<favorites><kvrgroup>not closed", " - unmatched tags" },
        { "40000 levels", "<favorites><kvrgroup>" + juce::String::repeatedString ("<kvrpreset file=\"/p/A\">", 40000),
          " - nested deeper than 256 levels" },
        { "a byte above 127 in a document declared US-ASCII",
          juce::String (juce::CharPointer_UTF8 ("<?xml version=\"1.0\" encoding=\"US-ASCII\"?><favorites><kvrgroup>"
                                                "<kvrpreset file=\"/p/Caf\xc3\xa9.preset\"/></kvrgroup></favorites>")),
          " is not saved as UTF-8, UTF-16 or declared ISO-8859-1 text" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.situation);
        const auto broken = writeDocument (c.text, "InstFavorites.xml");
        const auto before = testing_support::readBytes (broken);

        const auto loaded = document.load (broken);
        EXPECT_TRUE (loaded.failed());
        EXPECT_TRUE (loaded.getErrorMessage().contains (c.reason)) << loaded.getErrorMessage();
        EXPECT_EQ (document.getFile(), broken);
        EXPECT_FALSE (document.isLoaded());
        EXPECT_TRUE (document.findPresetsNeedingThumbnails().empty());

        // With no tree and nothing recorded a save has no work and succeeds. The byte comparison
        // after it shows that success did not come from rewriting the file.
        EXPECT_TRUE (document.saveRecordedImages()) << "nothing was recorded, so nothing is written";
        EXPECT_EQ (testing_support::readBytes (broken), before);
    }
}

// The save uses one fixed temporary name per document: a dot, the document's name and a suffix.
// Cleaning up therefore matches that exact name and no pattern, because the host keeps temporary
// files of its own in the same folder.
TEST_F (FavoritesDocumentTest, RemovesOnlyTheTemporaryFileThatItsOwnSaveLeavesBesideIt)
{
    const auto document = writeDocument ("<favorites/>");
    const auto folder = document.getParentDirectory();
    const auto leftover = FavoritesDocument::getSaveTemporaryFile (document);
    ASSERT_EQ (leftover.getFileName(), ".FXFavorites.xml.thumbnail-save");
    ASSERT_EQ (leftover.getParentDirectory(), folder);
    ASSERT_TRUE (leftover.create());

    // The names that the host's own saves give their temporary files, and others alike.
    const juce::TemporaryFile hostSave (document);
    ASSERT_TRUE (hostSave.getFile().create());
    // Near misses: names shaped like JUCE's temporary files, the leftover of another document, the
    // same name without its leading dot, and the same name with something after it.
    const juce::StringArray kept{ "FXFavorites_temp1a2b3c4d.xml",   "FXFavorites_temp0.xml",
                                  "FXFavorites_temp5f3_2.xml",      ".InstFavorites.xml.thumbnail-save",
                                  "FXFavorites.xml.thumbnail-save", ".FXFavorites.xml.thumbnail-save.bak" };

    for (const auto& name : kept)
        ASSERT_TRUE (folder.getChildFile (name).create());

    // The returned list names what was removed, so a caller can report it. An empty list means
    // that nothing was touched.
    EXPECT_EQ (FavoritesDocument::removeInterruptedSaveFiles (document), juce::Array<juce::File> (leftover));
    EXPECT_FALSE (leftover.exists());

    for (const auto& name : kept)
        EXPECT_TRUE (folder.getChildFile (name).existsAsFile()) << name;
    EXPECT_TRUE (hostSave.getFile().existsAsFile());
    EXPECT_TRUE (document.existsAsFile());

    EXPECT_TRUE (FavoritesDocument::removeInterruptedSaveFiles (document).isEmpty()) << "nothing left to remove";

    // A folder may bear the leftover's name. It must be neither removed nor reported.
    ASSERT_TRUE (leftover.createDirectory());
    EXPECT_TRUE (FavoritesDocument::removeInterruptedSaveFiles (document).isEmpty()) << "a folder is not a leftover";
    EXPECT_TRUE (leftover.isDirectory());
}

// Separates the two ways to give a favorite an image. setImagePath follows the entry's own
// reference and changes the element in memory, whatever document it is called on. recordImagePath
// also notes the image for the next save, so it refuses an entry that is not from its own tree.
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
    // Set by hand to a value the listing did not give, so that the check below can tell whether
    // setImagePath touches it.
    entries[0].imageExists = true;
    EXPECT_TRUE (unrelated.setImagePath (entries[0], "/img/A.jpg"));
    EXPECT_TRUE (document.setImagePath (entries[1], "/img/B.jpg"));

    EXPECT_EQ (entries[0].imagePath, "/img/A.jpg");
    EXPECT_TRUE (entries[0].imageExists) << "imageExists is left as it was";
    EXPECT_EQ (entries[1].imagePath, "/img/B.jpg");
    EXPECT_FALSE (unrelated.isLoaded());

    // Recording, which the document's save then writes, takes only its own favorites.
    FavoritesDocument other;
    ASSERT_TRUE (other.load (writeDocument (R"(<favorites><kvrgroup><kvrpreset file="/p/A.preset"/></kvrgroup>)"
                                            R"(</favorites>)",
                                            "InstFavorites.xml")));
    // The other document holds a favorite with the same preset file as the first entry, but
    // ownership goes by the tree, not by equal paths. A refusal leaves the entry's image path
    // alone.
    EXPECT_FALSE (other.recordImagePath (entries[1], "/img/B2.jpg"));
    EXPECT_EQ (entries[1].imagePath, "/img/B.jpg");

    const auto first = entries[0].element.lock();
    // Attributes count from 0. The first favorite has file, image, rating, so image stays at 1;
    // the second had only file and rating, so the new image lands at 2.
    EXPECT_EQ (first->getAttributeName (1), "image") << "an existing attribute keeps its place";
    EXPECT_EQ (first->getStringAttribute ("image"), "/img/A.jpg");
    const auto second = entries[1].element.lock();
    EXPECT_EQ (second->getAttributeName (2), "image") << "a new attribute comes last";
    EXPECT_EQ (second->getStringAttribute ("image"), "/img/B.jpg");

    EXPECT_EQ (testing_support::readBytes (file), before) << "nothing is written to disk";

    // A default entry refers to no element. The call must report that and keep the entry's old
    // path, so an entry never claims an image that no tree holds.
    FavoriteEntry withoutElement;
    withoutElement.imagePath = "/old.jpg";
    EXPECT_FALSE (document.setImagePath (withoutElement, "/img/C.jpg"));
    EXPECT_EQ (withoutElement.imagePath, "/old.jpg");
}

// A load frees the earlier tree, and entries listed from it refer to nothing afterwards. Both
// setters must refuse them, even when the new tree came from the same text and has a favorite at
// the same position.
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

        // The result is not checked because the second case is meant to fail. Either way the
        // earlier tree has to be gone.
        document.load (writeDocument (c.secondText, "Second.xml"));

        EXPECT_TRUE (stale[0].element.expired());
        EXPECT_FALSE (document.setImagePath (stale[0], "/img/A.jpg"));
        EXPECT_FALSE (document.recordImagePath (stale[0], "/img/A.jpg"));
        EXPECT_EQ (stale[0].imagePath, "");

        // True only for the first case; the document that does not parse leaves no tree to list.
        if (document.isLoaded())
        {
            const auto fresh = document.findPresetsNeedingThumbnails();
            ASSERT_EQ (fresh.size(), 1u);
            EXPECT_EQ (fresh[0].imagePath, "") << "the new tree is untouched";
        }
    }
}

// The expected file is made from the fixture by three text replacements, so any other difference,
// in white space, quotes or comments for example, fails the test.
TEST_F (FavoritesDocumentTest, ASaveChangesOnlyTheRecordedImageAttributesByteForByte)
{
    const auto fixture = juce::File (THUMBGEN_FAVORITES_FIXTURES).getChildFile ("HostShapedFavorites.xml");
    const auto original = readText (fixture);
    // The expected bytes are built with plain line feeds, so a copy of the fixture with other line
    // ends could not be compared.
    ASSERT_FALSE (original.contains ("\r"));

    // Image paths with the markup characters, both quotes and non-ASCII text:
    // the quote that encloses the attribute becomes a reference, the other stays.
    const auto warmImage = utf8 ("/images/Warm & <Pad> \"it's\" ✓.jpg");
    const auto sizeImage = utf8 ("/images/Größe.jpg");
    const auto acidImage = utf8 ("/images/\"Acid\" 'x'.jpg");
    // Warm gets a new attribute after its last one, in the single quotes its tag uses, so '
    // becomes &apos; and " stays. The second replacement fills an empty value between its existing
    // quotes. Acid's tag uses double quotes, so there " becomes &quot; and ' stays.
    const auto expected =
        original
            .replace (utf8 ("name='Warm' />"),
                      utf8 ("name='Warm' image='/images/Warm &amp; &lt;Pad&gt; \"it&apos;s\" ✓.jpg' />"))
            .replace ("image=''", "image='" + sizeImage + "'")
            .replace ("file=\"/presets/Acid.preset\"",
                      "file=\"/presets/Acid.preset\" image=\"/images/&quot;Acid&quot; 'x'.jpg\"");

    const struct
    {
        const char* encoding;
        bool utf16;
    } cases[] = { { "UTF-8", false }, { "UTF-16 with a byte-order mark", true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.encoding);
        const auto file = sandbox.getHome().getChildFile ("Host/FXFavorites.xml");
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        // The two flags ask for UTF-16 and for its byte-order mark, and the null line end leaves
        // the line ends as they are. The expected bytes below are written with the same arguments,
        // or the comparison would fail on the encoding alone.
        ASSERT_TRUE (file.replaceWithText (original, c.utf16, c.utf16, nullptr));
        FavoritesDocument document;
        ASSERT_TRUE (document.load (file));
        auto entries = document.findPresetsNeedingThumbnails();
        ASSERT_EQ (entries.size(), 5u) << "the missing /images/Done.jpg is listed too";
        ASSERT_EQ (entries[1].presetFile, utf8 ("/presets/Größe.preset"));

        ASSERT_TRUE (document.recordImagePath (entries[0], warmImage));
        ASSERT_TRUE (document.recordImagePath (entries[1], sizeImage));
        ASSERT_EQ (entries[4].presetFile, "/presets/Acid.preset");
        ASSERT_TRUE (document.recordImagePath (entries[4], acidImage));
        ASSERT_TRUE (document.saveRecordedImages());

        juce::MemoryOutputStream expectedBytes;
        expectedBytes.writeText (expected, c.utf16, c.utf16, nullptr);
        EXPECT_TRUE (testing_support::sameBytes (testing_support::readBytes (file), expectedBytes.getMemoryBlock()));
        EXPECT_TRUE (document.takeImagesNotRecorded().empty());
        EXPECT_FALSE (FavoritesDocument::getSaveTemporaryFile (file).exists());

        // Reading the file back shows that the references written for quotes and markup characters
        // decode to the very paths that were recorded.
        FavoritesDocument reloaded;
        ASSERT_TRUE (reloaded.load (file));
        const auto reread = reloaded.findPresetsNeedingThumbnails();
        ASSERT_EQ (reread.size(), 5u);
        EXPECT_EQ (reread[0].imagePath, warmImage);
        EXPECT_EQ (reread[1].imagePath, sizeImage);
        EXPECT_EQ (reread[4].imagePath, acidImage);
    }
}

// A rewrite must use the encoding the document declares. In ISO-8859-1 é is the single byte E9,
// where UTF-8 would need two. US-ASCII has no é, so the preset path holds it as &#233;, and that
// reference must come through the save as it was.
TEST_F (FavoritesDocumentTest, ADocumentDeclaredInAOneByteEncodingIsReadAndWrittenInIt)
{
    // Takes the length without the terminating zero, which must not end up in the file.
    const auto bytes = [] (const char* text) { return juce::MemoryBlock (text, std::strlen (text)); };
    const auto file = sandbox.getHome().getChildFile ("Host/FXFavorites.xml");
    ASSERT_TRUE (file.getParentDirectory().createDirectory());

    // Each document gets one path in its characters and one it cannot hold.
    const struct
    {
        const char* encoding;
        juce::MemoryBlock original;
        juce::String firstFile, fitting, unfit;
        juce::MemoryBlock expected;
    } cases[] = {
        { "ISO-8859-1",
          bytes ("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
                 "<favorites><kvrgroup name=\"Caf\xe9\"><kvrpreset file=\"/p/Caf\xe9.preset\"/>"
                 "<kvrpreset file=\"/p/Tick.preset\"/></kvrgroup></favorites>\n"),
          utf8 ("/p/Café.preset"), utf8 ("/img/Café.jpg"), utf8 ("/img/✓.jpg"),
          bytes ("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
                 "<favorites><kvrgroup name=\"Caf\xe9\"><kvrpreset file=\"/p/Caf\xe9.preset\" "
                 "image=\"/img/Caf\xe9.jpg\"/><kvrpreset file=\"/p/Tick.preset\"/></kvrgroup></favorites>\n") },
        { "US-ASCII",
          bytes ("<?xml version=\"1.0\" encoding=\"US-ASCII\"?>\n"
                 "<favorites><kvrgroup name=\"Caf&#233;\"><kvrpreset file=\"/p/Caf&#233;.preset\"/>"
                 "<kvrpreset file=\"/p/Tick.preset\"/></kvrgroup></favorites>\n"),
          utf8 ("/p/Café.preset"), "/img/Cafe.jpg", utf8 ("/img/Café.jpg"),
          bytes ("<?xml version=\"1.0\" encoding=\"US-ASCII\"?>\n"
                 "<favorites><kvrgroup name=\"Caf&#233;\"><kvrpreset file=\"/p/Caf&#233;.preset\" "
                 "image=\"/img/Cafe.jpg\"/><kvrpreset file=\"/p/Tick.preset\"/></kvrgroup></favorites>\n") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.encoding);
        ASSERT_TRUE (file.replaceWithData (c.original.getData(), c.original.getSize()));

        FavoritesDocument document;
        ASSERT_TRUE (document.load (file));
        EXPECT_TRUE (document.canBeRewritten());
        auto entries = document.findPresetsNeedingThumbnails();
        ASSERT_EQ (entries.size(), 2u);
        EXPECT_EQ (entries[0].presetFile, c.firstFile);

        ASSERT_TRUE (document.recordImagePath (entries[0], c.fitting));
        // Recording accepts both paths; whether a path fits the encoding comes out at the save.
        // The save still succeeds and writes the fitting image, while the other is handed back
        // with its reason. An unfit path is not written as a character reference.
        ASSERT_TRUE (document.recordImagePath (entries[1], c.unfit));
        ASSERT_TRUE (document.saveRecordedImages());
        EXPECT_EQ (testing_support::readBytes (file), c.expected);

        const auto notRecorded = document.takeImagesNotRecorded();
        ASSERT_EQ (notRecorded.size(), 1u);
        EXPECT_EQ (notRecorded[0].imagePath, c.unfit);
        EXPECT_TRUE (notRecorded[0].reason.startsWith ("FXFavorites.xml is saved as " + juce::String (c.encoding)
                                                       + ", which cannot hold"))
            << notRecorded[0].reason;
    }
}

// Only recorded images make a save write. A change made by setImagePath alone stays in memory, and
// so does a recorded image that the document on disk already has.
TEST_F (FavoritesDocumentTest, ADocumentInWhichNothingWasRecordedIsNeverWritten)
{
    const auto file = writeDocument (R"(<favorites><kvrgroup><kvrpreset file="/p/A.preset"/></kvrgroup></favorites>)");
    // A date far in the past reveals a rewrite even when the new bytes equal the old ones.
    const auto longAgo = juce::Time (2020, 0, 1, 12, 0);
    ASSERT_TRUE (file.setLastModificationTime (longAgo));
    const auto before = testing_support::readBytes (file);

    FavoritesDocument document;
    ASSERT_TRUE (document.load (file));
    auto entries = document.findPresetsNeedingThumbnails();
    ASSERT_EQ (entries.size(), 1u);
    ASSERT_TRUE (document.setImagePath (entries[0], "/img/only-in-memory.jpg"));

    EXPECT_TRUE (document.saveRecordedImages());
    EXPECT_EQ (testing_support::readBytes (file), before);
    EXPECT_EQ (file.getLastModificationTime(), longAgo);

    // A recorded image that is already there leaves the file alone too.
    ASSERT_TRUE (file.replaceWithText (R"(<favorites><kvrgroup><kvrpreset file="/p/A.preset" image="/img/A.jpg"/>)"
                                       R"(</kvrgroup></favorites>)"));
    ASSERT_TRUE (document.load (file));
    // Has to follow the write above, which gave the file the current time.
    ASSERT_TRUE (file.setLastModificationTime (longAgo));
    // The favorite is listed although it has an image path, because there is no file at that path.
    FavoriteEntry sameFavorite = document.findPresetsNeedingThumbnails().at (0);
    ASSERT_TRUE (document.recordImagePath (sameFavorite, "/img/A.jpg"));
    EXPECT_TRUE (document.saveRecordedImages());
    EXPECT_EQ (file.getLastModificationTime(), longAgo);
}

// Between the scan and the save the host may rewrite the document, so positions from the scan
// cannot be trusted. A favorite is found again by its group, its preset file and which occurrence
// of that file it is within the group. Listed favorite 2, the second One in group A, is still the
// second One there after the host put a new group and another favorite in front.
TEST_F (FavoritesDocumentTest, EachRecordedImageGoesToTheFavoriteThatWasListedWhateverTheHostChangedMeanwhile)
{
    // Listed: 0 One and 1 Two and 2 One in group A, 3 One in group B.
    const auto scanned = juce::String (R"(<favorites><kvrgroup name="A"><kvrpreset file="/p/One.preset"/>)"
                                       R"(<kvrpreset file="/p/Two.preset" image=""/><kvrpreset file="/p/One.preset"/>)"
                                       R"(</kvrgroup><kvrgroup name="B"><kvrpreset file="/p/One.preset"/></kvrgroup>)"
                                       R"(</favorites>)");

    // The save must succeed when the failure is empty. The images that were not placed are
    // expected in the order in which they were recorded, as with 1 and 3 in the case of the
    // removed group.
    struct MergeCase
    {
        const char* situation;
        juce::String onDisk;                 // what the host wrote after the scan
        std::vector<int> recorded;           // listed favorites given "/img/<n>.jpg"
        juce::String expected;               // the file after the save
        std::vector<juce::String> notPlaced; // images that found no favorite, all of them when the save failed
        juce::String failure = {};           // why the save failed, writing nothing
    };

    // One string serves as what the host wrote and as what must be left on disk. The file is
    // written as UTF-8, so é takes the two bytes C3 A9, both above 127.
    const auto usAsciiWithUtf8 = juce::String (
        juce::CharPointer_UTF8 ("<?xml version=\"1.0\" encoding=\"US-ASCII\"?><favorites><kvrgroup name=\"A\">"
                                "<kvrpreset file=\"/p/One.preset\" name=\"Caf\xc3\xa9\"/></kvrgroup></favorites>"));

    // After the reordering B is the first group, and favorite 3 still gets its image there. Where
    // the host has set an image of its own, that one wins and ours is handed back. In the last two
    // cases the text cannot be edited reliably, so nothing is written.
    const MergeCase cases[] = {
        { "nothing changed; the same preset three times gets three images",
          scanned,
          { 0, 2, 3 },
          R"(<favorites><kvrgroup name="A"><kvrpreset file="/p/One.preset" image="/img/0.jpg"/>)"
          R"(<kvrpreset file="/p/Two.preset" image=""/><kvrpreset file="/p/One.preset" image="/img/2.jpg"/>)"
          R"(</kvrgroup><kvrgroup name="B"><kvrpreset file="/p/One.preset" image="/img/3.jpg"/></kvrgroup>)"
          R"(</favorites>)",
          {} },
        { "the host added a group and favorites before them and changed other attributes",
          R"(<favorites><kvrgroup name="New"><kvrpreset file="/p/Two.preset"/></kvrgroup>)"
          R"(<kvrgroup name="A" collapsed="1"><kvrpreset file="/p/Zero.preset"/><kvrpreset file="/p/One.preset" rating="4"/>)"
          R"(<kvrpreset file="/p/Two.preset" image=""/><kvrpreset file="/p/One.preset"/>)"
          R"(</kvrgroup><kvrgroup name="B"><kvrpreset file="/p/One.preset"/></kvrgroup></favorites>)",
          { 1, 2 },
          R"(<favorites><kvrgroup name="New"><kvrpreset file="/p/Two.preset"/></kvrgroup>)"
          R"(<kvrgroup name="A" collapsed="1"><kvrpreset file="/p/Zero.preset"/><kvrpreset file="/p/One.preset" rating="4"/>)"
          R"(<kvrpreset file="/p/Two.preset" image="/img/1.jpg"/><kvrpreset file="/p/One.preset" image="/img/2.jpg"/>)"
          R"(</kvrgroup><kvrgroup name="B"><kvrpreset file="/p/One.preset"/></kvrgroup></favorites>)",
          {} },
        { "the host reordered the favorites and the groups",
          R"(<favorites><kvrgroup name="B"><kvrpreset file="/p/One.preset"/></kvrgroup><kvrgroup name="A">)"
          R"(<kvrpreset file="/p/Two.preset" image=""/><kvrpreset file="/p/One.preset"/><kvrpreset file="/p/One.preset"/>)"
          R"(</kvrgroup></favorites>)",
          { 1, 3 },
          R"(<favorites><kvrgroup name="B"><kvrpreset file="/p/One.preset" image="/img/3.jpg"/></kvrgroup><kvrgroup name="A">)"
          R"(<kvrpreset file="/p/Two.preset" image="/img/1.jpg"/><kvrpreset file="/p/One.preset"/><kvrpreset file="/p/One.preset"/>)"
          R"(</kvrgroup></favorites>)",
          {} },
        { "the host removed a favorite and a whole group",
          R"(<favorites><kvrgroup name="A"><kvrpreset file="/p/One.preset"/><kvrpreset file="/p/One.preset"/>)"
          R"(</kvrgroup></favorites>)",
          { 1, 3, 0 },
          R"(<favorites><kvrgroup name="A"><kvrpreset file="/p/One.preset" image="/img/0.jpg"/><kvrpreset file="/p/One.preset"/>)"
          R"(</kvrgroup></favorites>)",
          { "/img/1.jpg", "/img/3.jpg" } },
        { "the host gave the favorites images meanwhile",
          R"(<favorites><kvrgroup name="A"><kvrpreset file="/p/One.preset" image="/host/One.jpg"/>)"
          R"(<kvrpreset file="/p/Two.preset" image="/host/Two.jpg"/><kvrpreset file="/p/One.preset"/>)"
          R"(</kvrgroup><kvrgroup name="B"><kvrpreset file="/p/One.preset"/></kvrgroup></favorites>)",
          { 0, 1 },
          R"(<favorites><kvrgroup name="A"><kvrpreset file="/p/One.preset" image="/host/One.jpg"/>)"
          R"(<kvrpreset file="/p/Two.preset" image="/host/Two.jpg"/><kvrpreset file="/p/One.preset"/>)"
          R"(</kvrgroup><kvrgroup name="B"><kvrpreset file="/p/One.preset"/></kvrgroup></favorites>)",
          { "/img/0.jpg", "/img/1.jpg" } },
        { "the host left the document unclosed",
          R"(<favorites><kvrgroup name="A"><kvrpreset file="/p/One.preset"/>)",
          { 0 },
          R"(<favorites><kvrgroup name="A"><kvrpreset file="/p/One.preset"/>)",
          { "/img/0.jpg" },
          "the document on disk no longer parses: unmatched tags" },
        { "the host declared US-ASCII and wrote a byte above 127",
          usAsciiWithUtf8,
          { 0 },
          usAsciiWithUtf8,
          { "/img/0.jpg" },
          "its text is not UTF-8, UTF-16 or declared ISO-8859-1, so writing it back would damage its characters" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.situation);
        const auto file = writeDocument (scanned);
        FavoritesDocument document;
        ASSERT_TRUE (document.load (file));
        auto entries = document.findPresetsNeedingThumbnails();
        ASSERT_EQ (entries.size(), 4u);
        // Plays the host: the tree in memory still shows the scanned text, while the save will
        // find this one.
        ASSERT_TRUE (file.replaceWithText (c.onDisk));

        for (const auto index : c.recorded)
            ASSERT_TRUE (document.recordImagePath (entries[(size_t) index], "/img/" + juce::String (index) + ".jpg"));

        // A successful result has an empty message, so a single comparison covers success and the
        // exact failure text.
        EXPECT_EQ (document.saveRecordedImages().getErrorMessage(), c.failure);
        EXPECT_EQ (readText (file), c.expected);

        std::vector<juce::String> notPlaced;

        for (const auto& lost : document.takeImagesNotRecorded())
        {
            notPlaced.push_back (lost.imagePath);
            EXPECT_TRUE (lost.reason.contains ("FXFavorites.xml") && lost.reason.contains (lost.imagePath)
                         && lost.reason.contains ("was kept but not recorded"))
                << lost.reason;
            // Must hold in both directions: the reason mentions another image exactly when the
            // host's text contains one, and not for a favorite that is simply gone.
            EXPECT_EQ (lost.reason.contains ("given another image"), c.onDisk.contains ("/host/")) << lost.reason;
        }

        EXPECT_EQ (notPlaced, c.notPlaced);

        // Lists the tree in memory again, to show that an image that was not saved has been taken
        // back there as well.
        for (const auto& entry : document.findPresetsNeedingThumbnails())
            EXPECT_TRUE (std::find (c.notPlaced.begin(), c.notPlaced.end(), entry.imagePath) == c.notPlaced.end())
                << "an image that found no favorite stays in memory: " << entry.imagePath;
    }
}

// Checks one save in three independent ways: line by line against the fixture, by loading the
// result again, and by comparing two trees from JUCE's own parser.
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
        // Umlauts, an en dash, a tick mark and spaces go through escaping and encoding. The files
        // are never created, so the reload below lists all five favorites again.
        const auto image = imageFolder.getChildFile (utf8 ("Größe – Pad ✓ ") + juce::String ((int) i) + ".jpg");
        ASSERT_TRUE (document.recordImagePath (entries[i], image.getFullPathName()));
        // Keyed by the preset file, which works because the five listed favorites have different
        // ones. The count of 5 further down would expose a repeated or unmatched key.
        imageForFile[entries[i].presetFile] = image.getFullPathName();
    }

    ASSERT_TRUE (document.saveRecordedImages());

    // Line for line as before: the images replaced values or joined their tags' lines.
    const auto before = juce::StringArray::fromLines (fixture.loadFileAsString());
    const auto after = juce::StringArray::fromLines (readText (file));
    // An equal number of lines means that no attribute was put on a line of its own; the loop
    // relies on it to compare line with line.
    ASSERT_EQ (after.size(), before.size());

    for (auto line = 0; line < before.size(); ++line)
    {
        if (after[line] != before[line])
        {
            EXPECT_TRUE (after[line].contains ("image=\"" + imageFolder.getFullPathName())) << after[line];
        }
    }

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
    // The false makes the order of attributes count. setAttribute adds a new attribute at the end,
    // which is where the save has to put it too.
    EXPECT_TRUE (onDisk->isEquivalentTo (expected.get(), false)) << onDisk->toString().toStdString() << "\nexpected\n"
                                                                 << expected->toString().toStdString();
}

// A missing document may have been removed on purpose, so a save must report it instead of writing
// the scanned tree as a new file.
TEST_F (FavoritesDocumentTest, DoesNotRecreateADocumentRemovedAfterLoading)
{
    FavoritesDocument neverLoaded;
    FavoriteEntry withoutFavorite;
    // A document that was never loaded has no tree, and the entry refers to no element, so there
    // is nothing to record.
    EXPECT_FALSE (neverLoaded.recordImagePath (withoutFavorite, "/img/A.jpg"));

    FavoritesDocument document;
    const auto file = writeDocument (R"(<favorites><kvrgroup><kvrpreset file="/p/A.preset"/></kvrgroup></favorites>)");
    ASSERT_TRUE (document.load (file));
    auto entries = document.findPresetsNeedingThumbnails();
    ASSERT_TRUE (document.recordImagePath (entries.at (0), "/img/A.jpg"));
    ASSERT_TRUE (file.deleteFile());

    const auto saved = document.saveRecordedImages();
    EXPECT_EQ (saved.getErrorMessage(), "the document no longer exists");
    EXPECT_FALSE (file.exists());

    // The image goes back to its caller, which fails its favorite: a later
    // save, with the file back, writes nothing.
    const auto handedBack = document.takeImagesNotRecorded();
    ASSERT_EQ (handedBack.size(), 1u);
    EXPECT_EQ (handedBack[0].imagePath, "/img/A.jpg");
    EXPECT_TRUE (handedBack[0].reason.contains ("the document no longer exists")) << handedBack[0].reason;

    const auto text = juce::String (R"(<favorites><kvrgroup><kvrpreset file="/p/A.preset"/></kvrgroup></favorites>)");
    ASSERT_TRUE (file.replaceWithText (text));
    // The failed save and the call that took its images left nothing pending. Had the image stayed
    // recorded, this save would have put it into the restored file although its favorite was
    // already reported as failed.
    EXPECT_TRUE (document.saveRecordedImages());
    EXPECT_EQ (readText (file), text);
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

    // The reason is the complete message, the system's own text for the error, and is compared for
    // equality.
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
        ASSERT_TRUE (document.recordImagePath (entries[0], "/img/A.jpg"));

        {
            // Stays null when the case needs no limit. The block ends the limit before the checks
            // and the next case write anything.
            std::unique_ptr<FileSizeLimitOfZero> limit;

            if (c.limitFileSize)
                limit = std::make_unique<FileSizeLimitOfZero>();

            const auto saved = document.saveRecordedImages();
            EXPECT_FALSE (saved.wasOk());
            EXPECT_EQ (saved.getErrorMessage(), c.reason);
        }

        EXPECT_EQ (testing_support::readBytes (file), before);
        // Exactly one entry may be in the folder, the document itself. That is also why each case
        // deletes its document at the end: the next one uses another name in the same folder.
        EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1)
            << "no temporary file is left behind";
        file.deleteFile();
    }
}
#endif

namespace
{
/** Sets a file's permission bits; on Windows, which has none, nothing. */
void setPermissions ([[maybe_unused]] const juce::File& file, [[maybe_unused]] int mode)
{
#if ! JUCE_WINDOWS
    // A fatal assertion leaves only this function. The failure is recorded, but the calling test
    // goes on.
    ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), (mode_t) mode), 0);
#endif
}

} // namespace

// Each injection lands in one save of one favorite; afterwards the document on
// disk is byte for byte what it was, what the host wrote, or that with the
// image, and a failure says why.
TEST_F (FavoritesDocumentTest, AFailureOrAHostSaveDuringASaveLeavesTheDocumentWholeOrCorrectlyEdited)
{
    // Four texts describe the possible ends: as scanned, the scan with our image, the host's
    // version, and the host's version with our image. In the last one the new group shifts A to
    // the second place and rating has joined the favorite, so it can only come from reading the
    // disk again.
    const juce::String scanned (
        R"(<favorites><kvrgroup name="A"><kvrpreset file="/p/One.preset"/></kvrgroup></favorites>)");
    const juce::String saved (
        R"(<favorites><kvrgroup name="A"><kvrpreset file="/p/One.preset" image="/img/One.jpg"/></kvrgroup></favorites>)");
    const juce::String byHost (R"(<favorites><kvrgroup name="New"/><kvrgroup name="A">)"
                               R"(<kvrpreset file="/p/One.preset" rating="5"/></kvrgroup></favorites>)");
    const juce::String byHostSaved (R"(<favorites><kvrgroup name="New"/><kvrgroup name="A">)"
                                    R"(<kvrpreset file="/p/One.preset" rating="5" image="/img/One.jpg"/>)"
                                    R"(</kvrgroup></favorites>)");

    // What a failed ReplaceFile leaves: the document moved away (here: gone),
    // the new copy under its temporary name.
    const auto originalMovedAway = [] (const juce::File&, const juce::File& target)
    {
        // The replacement is left untouched under its temporary name, so at this moment it is the
        // only copy of the document.
        target.deleteFile();
        return juce::Result::fail ("the document was moved away but the new one could not take its place");
    };

    // The function returns an owner of unspecified type. Hooks, access restrictions or both stay
    // in force for as long as the caller holds it, and are undone when it is released.
    struct Injection
    {
        const char* situation;
        // Made after the scan and the record, kept for the save.
        std::function<std::shared_ptr<void> (const juce::File& document)> inject;
        juce::String expected;       // the document afterwards
        const char* failure;         // a piece of the save's failure; empty when it succeeds
        bool copyLeftBeside = false; // the new copy is left beside the missing document
    };

    // Outlives the hook that counts with it. The expected text ends in 4, so the save tries four
    // replacements, finds the document changed before each, and then gives up with the host's last
    // version in place.
    auto hostWrites = 0;

    // Two cases in which a replace fails end differently. If the original is already gone, the
    // save has to bring the new copy into place itself and succeeds. If the original is still
    // there, it is left as scanned, the new copy is removed and the save fails.
    const Injection injections[] = {
        { "the host saves the document between the read and the rename",
          [&] (const juce::File&)
          {
              return std::make_shared<HostFiles::ScopedBeforeReplaceHook> (
                  [&, once = std::make_shared<bool> (true)] (const juce::File& target)
                  {
                      // std::exchange returns the old value, so the host writes on the first call
                      // only. The save must then notice the change, start again from the host's
                      // text and get through on the second attempt. The flag is shared because
                      // copies of the function object have to see the same one.
                      if (std::exchange (*once, false))
                      {
                          ASSERT_TRUE (target.replaceWithText (byHost));
                      }
                  });
          },
          byHostSaved, "" },
        { "the host saves the document before every rename",
          [&] (const juce::File&)
          {
              // The counter makes every host write different from the one before, so each attempt
              // meets a document it has not read.
              return std::make_shared<HostFiles::ScopedBeforeReplaceHook> (
                  [&] (const juce::File& target)
                  { ASSERT_TRUE (target.replaceWithText (byHost + "<!-- " + juce::String (++hostWrites) + " -->")); });
          },
          byHost + "<!-- 4 -->", "another program kept changing it" },
        { "the replace fails after moving the original away",
          [&] (const juce::File&)
          { return std::make_shared<HostFilePlatform::ScopedReplaceFunction> (originalMovedAway); },
          saved, "" },
        { "the replace fails and leaves the original in place",
          [] (const juce::File&)
          {
              return std::make_shared<HostFilePlatform::ScopedReplaceFunction> (
                  [] (const juce::File&, const juce::File&)
                  { return juce::Result::fail ("the document could not be removed to make way for the new one"); });
          },
          scanned, "could not be removed to make way" },
#if ! JUCE_WINDOWS
        { "the replace fails after moving the original away and the copy cannot take its place",
          [&] (const juce::File&)
          {
              // Starts empty and is filled inside the replace function. A restriction in force
              // from the start would already keep the save from writing its temporary copy.
              auto access = std::make_shared<std::unique_ptr<testing_support::ScopedOrdinaryFileAccess>>();
              auto replace = std::make_shared<HostFilePlatform::ScopedReplaceFunction> (
                  [=] (const juce::File& replacement, const juce::File& target)
                  {
                      // Moves the original away while the folder can still be changed; the
                      // restriction comes afterwards.
                      const auto result = originalMovedAway (replacement, target);
                      // From here the folder, root's, cannot be changed by this thread.
                      *access = std::make_unique<testing_support::ScopedOrdinaryFileAccess>();
                      return result;
                  });
              // There is no object to own, so the deleter does the work: it captures both pointers
              // and keeps them alive until the returned owner is released.
              return std::shared_ptr<void> (nullptr, [access, replace] (void*) {});
          },
          {},
          "so it was left at",
          true },
        { "the document cannot be read",
          [] (const juce::File& document)
          {
              // Root may read a file whatever its permission bits say, so the mode alone would not
              // make the read fail in a test run as root. The access object returned here covers
              // that case.
              setPermissions (document, 0);
              return std::make_shared<testing_support::ScopedOrdinaryFileAccess>();
          },
          scanned, "Permission denied" },
#endif
    };

    for (const auto& injection : injections)
    {
        SCOPED_TRACE (injection.situation);
        const auto file = writeDocument (scanned);
        FavoritesDocument document;
        ASSERT_TRUE (document.load (file));
        auto entries = document.findPresetsNeedingThumbnails();
        ASSERT_EQ (entries.size(), 1u);
        ASSERT_TRUE (document.recordImagePath (entries[0], "/img/One.jpg"));

        juce::Result result = juce::Result::ok();

        {
            // Held for the save alone. Hooks and restrictions must be gone before the checks read,
            // change and delete files.
            const auto injected = injection.inject (file);
            result = document.saveRecordedImages();
        }

        // The unreadable case leaves the file with mode 0, which would also stop the comparison
        // below.
        if (file.existsAsFile())
            setPermissions (file, 0644);

        const auto temporary = FavoritesDocument::getSaveTemporaryFile (file);

        // The document is missing and its new text exists only under the temporary name. The
        // message has to name that path, and the cleanup must spare the file, though it removes
        // the same name when the document is present.
        if (injection.copyLeftBeside)
        {
            EXPECT_FALSE (file.exists());
            EXPECT_TRUE (testing_support::sameBytes (testing_support::readBytes (temporary),
                                                     testing_support::bytesOf (saved.toStdString())));
            EXPECT_TRUE (result.getErrorMessage().contains (temporary.getFullPathName())) << result.getErrorMessage();
            EXPECT_TRUE (FavoritesDocument::removeInterruptedSaveFiles (file).isEmpty())
                << "the only copy stays until the user has it";
        }
        else
        {
            EXPECT_TRUE (testing_support::sameBytes (testing_support::readBytes (file),
                                                     testing_support::bytesOf (injection.expected.toStdString())));
            EXPECT_FALSE (temporary.exists());
        }

        // Handled apart because every message contains the empty string, so the check in the other
        // branch would pass even for a save that failed.
        if (juce::String (injection.failure).isEmpty())
        {
            EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
            EXPECT_TRUE (document.takeImagesNotRecorded().empty());
        }
        else
        {
            EXPECT_TRUE (result.getErrorMessage().contains (injection.failure)) << result.getErrorMessage();
            const auto handedBack = document.takeImagesNotRecorded();
            ASSERT_EQ (handedBack.size(), 1u);
            EXPECT_TRUE (handedBack[0].reason.contains (injection.failure)) << handedBack[0].reason;
        }

        // Every case uses the same document name, so a copy left by one would be taken for the
        // result of the next.
        temporary.deleteFile();
        file.deleteFile();
    }
}

#if ! JUCE_WINDOWS
namespace
{
// Masks out the file type and keeps the permission, set-id and sticky bits. stat follows symbolic
// links, so a link yields the mode of its target. The -1 for a failed call equals no real mode.
int getPermissions (const juce::File& file)
{
    // Declares a zeroed variable, not a type. The keyword struct is needed because stat is also
    // the name of a function.
    struct stat info
    {
    };
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 ? (int) (info.st_mode & 07777) : -1;
}
} // namespace

// Replacing a file by renaming would put a plain file where the link was and cut it off from the
// shared document. The save has to work on the link's target and carry its mode over to the new
// file.
TEST_F (FavoritesDocumentTest, ASymlinkedDocumentIsWrittenThroughItsLinkAndKeepsItsPermissions)
{
    const auto real = sandbox.writeFile (
        "Shared/FXFavorites.xml", R"(<favorites><kvrgroup><kvrpreset file="/p/A.preset"/></kvrgroup></favorites>)");
    // Differs from the 0644 that a new file gets under the common umask, so a mode that was not
    // carried over shows up.
    setPermissions (real, 0640);
    const auto link = sandbox.getHome().getChildFile ("Host/FXFavorites.xml");
    ASSERT_TRUE (link.getParentDirectory().createDirectory());
    ASSERT_TRUE (real.createSymbolicLink (link, false));

    FavoritesDocument document;
    ASSERT_TRUE (document.load (link));
    auto entries = document.findPresetsNeedingThumbnails();
    ASSERT_EQ (entries.size(), 1u);
    ASSERT_TRUE (document.recordImagePath (entries[0], "/img/A.jpg"));
    EXPECT_TRUE (document.saveRecordedImages());

    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_EQ (link.getLinkedTarget(), real);
    EXPECT_EQ (readText (real),
               R"(<favorites><kvrgroup><kvrpreset file="/p/A.preset" image="/img/A.jpg"/></kvrgroup></favorites>)");
    EXPECT_EQ (getPermissions (real), 0640);
    // One entry in each folder, the link here and the document there, so no temporary file is left
    // on either side of the link.
    EXPECT_EQ (link.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    EXPECT_EQ (real.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}
#endif

// XML 1.0 cannot express the character U+0001, not even as a reference. The save leaves that
// favorite out, succeeds, and hands the image back with the character named in the reason.
TEST_F (FavoritesDocumentTest, APathTheDocumentCannotHoldFailsOnlyItsOwnFavorite)
{
    const auto file = writeDocument (R"(<favorites><kvrgroup><kvrpreset file="/p/A.preset"/>)"
                                     R"(<kvrpreset file="/p/B.preset"/></kvrgroup></favorites>)");
    const auto before = testing_support::readBytes (file);
    FavoritesDocument document;
    ASSERT_TRUE (document.load (file));
    auto entries = document.findPresetsNeedingThumbnails();
    ASSERT_EQ (entries.size(), 2u);

    const auto controlPath = juce::String ("/img/A") + juce::String::charToString (1) + ".jpg";
    ASSERT_TRUE (document.recordImagePath (entries[0], controlPath));
    EXPECT_TRUE (document.saveRecordedImages());
    EXPECT_TRUE (testing_support::sameBytes (testing_support::readBytes (file), before));

    // Taking the list also empties it. The empty list after the second save shows that this image
    // is neither tried nor reported again.
    const auto notRecorded = document.takeImagesNotRecorded();
    ASSERT_EQ (notRecorded.size(), 1u);
    EXPECT_EQ (notRecorded[0].imagePath, controlPath);
    EXPECT_TRUE (notRecorded[0].reason.contains ("U+0001")) << notRecorded[0].reason;

    // The next favorite of the same document is saved.
    ASSERT_TRUE (document.recordImagePath (entries[1], "/img/B.jpg"));
    EXPECT_TRUE (document.saveRecordedImages());
    EXPECT_TRUE (document.takeImagesNotRecorded().empty());
    EXPECT_EQ (readText (file), R"(<favorites><kvrgroup><kvrpreset file="/p/A.preset"/>)"
                                R"(<kvrpreset file="/p/B.preset" image="/img/B.jpg"/></kvrgroup></favorites>)");
}
