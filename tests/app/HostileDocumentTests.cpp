// Black-box tests: documents nested far deeper than any host writes them, which
// the parser cannot read without running out of stack. The tool stays up,
// goes on as with a document that does not parse, and changes none of them.
#include "BlackBoxTest.h"
#include "favorites/FavoritesDocument.h"

namespace
{
juce::String nested (const juce::String& tag, int levels)
{
    return juce::String::repeatedString ("<" + tag + ">", levels)
           + juce::String::repeatedString ("</" + tag + ">", levels);
}

class HostileDocuments : public BlackBoxTest
{
protected:
    /** Writes a favorites document with one favorite that needs a thumbnail, in
        the form in which the tool saves documents, so that a save leaves its
        bytes as they are.
    */
    void writeFavorites (const juce::File& file, const juce::File& presetFile)
    {
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (file.replaceWithText ("<favorites><kvrgroup name=\"G\"><kvrpreset name=\"Deep\" file=\""
                                           + presetFile.getFullPathName() + "\" image=\"\"/></kvrgroup></favorites>"));
        FavoritesDocument document;
        ASSERT_TRUE (document.load (file));
        ASSERT_TRUE (document.save());
    }

    /** The bytes of every file in the host data folder and below. */
    std::map<juce::String, juce::MemoryBlock> snapshotHostFolder() const
    {
        std::map<juce::String, juce::MemoryBlock> files;

        for (const auto& entry : juce::RangedDirectoryIterator (host, true, "*", juce::File::findFiles))
            files[entry.getFile().getRelativePathFrom (host)] = testing_support::readBytes (entry.getFile());

        return files;
    }

    /** With the hostile text in the given file of the host data folder and one
        instrument favorite, the tool starts, its scan lists the favorite, it
        stays up, and the folder is left byte for byte as it was.
    */
    void expectScanDespite (const juce::File& hostileFile, const juce::String& hostileText)
    {
        ASSERT_TRUE (host.createDirectory());
        ASSERT_TRUE (hostileFile.replaceWithText (hostileText));
        ASSERT_NO_FATAL_FAILURE (writeFavorites (instrumentFile, sandbox.getHome().getChildFile ("Lead.preset")));
        const auto before = snapshotHostFolder();

        ASSERT_NO_FATAL_FAILURE (startApplication());
        EXPECT_TRUE (scanUntilGenerationIsEnabled()) << "the scan did not list the instrument favorite";

        EXPECT_TRUE (app.isRunning());
        EXPECT_EQ (snapshotHostFolder(), before);
    }

    const juce::File host = sandbox.getHostDataFolder();
    const juce::File fxFile = host.getChildFile ("FXFavorites.xml");
    const juce::File instrumentFile = host.getChildFile ("InstFavorites.xml");
};
} // namespace

TEST_F (HostileDocuments, APluginCacheOf100000LevelsIsIgnoredAndTheToolWorks)
{
    expectScanDespite (host.getChildFile ("scannedplugins.xml"),
                       "<KNOWNPLUGINS>" + nested ("PLUGIN", 100000) + "</KNOWNPLUGINS>");
}

TEST_F (HostileDocuments, AFavoritesDocumentOf40000LevelsFailsToParseAndTheOtherIsScanned)
{
    expectScanDespite (fxFile, "<favorites><kvrgroup>" + nested ("kvrpreset", 40000) + "</kvrgroup></favorites>");
}

TEST_F (HostileDocuments, APresetOf100000LevelsFailsItsFavoriteAndTheRunCompletes)
{
    const auto presetFile = sandbox.getHome().getChildFile ("Presets/Deep.preset");
    ASSERT_TRUE (presetFile.getParentDirectory().createDirectory());
    ASSERT_TRUE (presetFile.replaceWithText (nested ("Preset", 100000)));
    const auto presetBefore = testing_support::readBytes (presetFile);

    ASSERT_NO_FATAL_FAILURE (writeFavorites (fxFile, presetFile));
    const juce::Time longAgo (2020, 0, 1, 12, 0);
    ASSERT_TRUE (fxFile.setLastModificationTime (longAgo));
    const auto before = snapshotHostFolder();

    ASSERT_NO_FATAL_FAILURE (startApplication());
    ASSERT_TRUE (scanUntilGenerationIsEnabled()) << "the scan did not list the favorite";

    // A completed run saves the document, which gives it a new modification
    // time; its bytes stay, as nothing was recorded.
    ASSERT_TRUE (clickUntil (generateButton, [this, longAgo] { return fxFile.getLastModificationTime() != longAgo; }))
        << "the run did not complete";

    EXPECT_TRUE (app.isRunning());
    EXPECT_EQ (snapshotHostFolder(), before);
    EXPECT_EQ (testing_support::readBytes (presetFile), presetBefore);
    EXPECT_FALSE (host.getChildFile ("ThumbnailGenerator-Loading.txt").exists());
}
