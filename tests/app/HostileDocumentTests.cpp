// Black-box tests: documents nested far deeper than any host writes them, which
// the parser cannot read without running out of stack. The tool stays up,
// goes on as with a document that does not parse, and changes none of them.
#include "BlackBoxTest.h"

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
    /** Writes a favorites document with one favorite that needs a thumbnail. */
    void writeFavorites (const juce::File& file, const juce::File& presetFile)
    {
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (file.replaceWithText ("<favorites><kvrgroup name=\"G\"><kvrpreset name=\"Deep\" file=\""
                                           + presetFile.getFullPathName() + "\" image=\"\"/></kvrgroup></favorites>"));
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
    const auto presets = sandbox.getHome().getChildFile ("Presets");
    const auto presetFile = presets.getChildFile ("Deep.preset");
    ASSERT_TRUE (presets.createDirectory());
    ASSERT_TRUE (presetFile.replaceWithText (nested ("Preset", 100000)));
    const auto presetBefore = testing_support::readBytes (presetFile);

    // A working favorite after it: its thumbnail, recorded as the run's last
    // step, shows that the run went on past the deep preset to its end.
    const auto working = presets.getChildFile ("Working.kpreset");
    ASSERT_TRUE (testing_support::writePresetFile (working, TEST_PLUGIN_VST2_PATH, "Kivrel Test VST2"));
    const auto documentText = "<favorites><kvrgroup name=\"G\"><kvrpreset name=\"Deep\" file=\""
                              + presetFile.getFullPathName() + "\" image=\"\"/><kvrpreset name=\"Working\" file=\""
                              + working.getFullPathName() + "\"/></kvrgroup></favorites>";
    ASSERT_TRUE (host.createDirectory());
    ASSERT_TRUE (fxFile.replaceWithText (documentText));
    const juce::Time longAgo (2020, 0, 1, 12, 0);
    ASSERT_TRUE (fxFile.setLastModificationTime (longAgo));
    auto before = snapshotHostFolder();

    ASSERT_NO_FATAL_FAILURE (startApplication());
    ASSERT_TRUE (scanUntilGenerationIsEnabled()) << "the scan did not list the favorites";
    const auto recorded = [this, longAgo] { return fxFile.getLastModificationTime() != longAgo; };
    ASSERT_TRUE (clickUntil (mainWindowButton ("Generate Thumbnails"), recorded)
                 || testing_support::pumpUntil (recorded, 60000))
        << "the run did not complete";

    EXPECT_TRUE (app.isRunning());
    const auto thumbnail = host.getChildFile ("Images/Favorites/Working.jpg");
    EXPECT_EQ (
        fxFile.loadFileAsString(),
        documentText.replace ("Working.kpreset\"", "Working.kpreset\" image=\"" + thumbnail.getFullPathName() + "\""))
        << "only the working favorite's image is recorded";

    // Nothing else in the host's folder changed.
    auto after = snapshotHostFolder();
    EXPECT_EQ (after.erase (thumbnail.getRelativePathFrom (host)), 1u)
        << "no thumbnail at " << thumbnail.getFullPathName();
    after.erase (fxFile.getRelativePathFrom (host));
    before.erase (fxFile.getRelativePathFrom (host));
    EXPECT_EQ (after, before);
    EXPECT_EQ (testing_support::readBytes (presetFile), presetBefore);
    EXPECT_FALSE (host.getChildFile ("ThumbnailGenerator-Loading.txt").exists());
}
