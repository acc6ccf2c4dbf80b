// The whole job as a user does it: the built executable in a sandbox home
// folder with the host's favorites, plugin cache and presets for the test
// plugins; "Scan for Presets" and "Generate Thumbnails" pressed on screen.
#include "BlackBoxTest.h"
#include "DemoHostFolder.h"
#include "favorites/FavoritesDocument.h"

#include <gtest/gtest.h>

namespace
{
class EndToEnd : public BlackBoxTest
{
protected:
    void SetUp() override
    {
        ASSERT_EQ (createDemoHostFolder (sandbox.getHome(), { TEST_PLUGIN_VST3_PATH, TEST_PLUGIN_VST2_PATH,
                                                              TEST_PLUGIN_SHELL_PATH, TEST_PLUGIN_NO_EDITOR_PATH }),
                   juce::String());

        fxBefore = fxFile.loadFileAsString();
        instrumentBefore = instrumentFile.loadFileAsString();
        cacheBefore = testing_support::readBytes (host.getChildFile ("scannedplugins.xml"));

        ASSERT_NO_FATAL_FAILURE (startApplication());
    }

    /** Scans, then starts the run: Generate is pressed once it is drawn enabled,
        and the run is under way when the first favorite's editor shows.
    */
    bool startRun()
    {
        return scanUntilGenerationIsEnabled()
               && clickUntil (generateButton,
                              [this] { return ! x11.findWindowsByTitle ("Kivrel Test Painter").empty(); });
    }

    /** Starts a run and waits until it has saved both documents. */
    bool generate()
    {
        return startRun()
               && testing_support::pumpUntil (
                   [this] {
                       return fxFile.loadFileAsString() != fxBefore
                              && instrumentFile.loadFileAsString() != instrumentBefore;
                   },
                   90000);
    }

    const juce::File host = sandbox.getHostDataFolder();
    const juce::File fxFile = host.getChildFile ("FXFavorites.xml");
    const juce::File instrumentFile = host.getChildFile ("InstFavorites.xml");
    juce::String fxBefore, instrumentBefore;
    juce::MemoryBlock cacheBefore;
};

/** name attribute -> image attribute of every favorite in a document. */
std::map<juce::String, juce::String> readImages (const juce::File& file)
{
    std::map<juce::String, juce::String> images;
    const auto root = juce::parseXML (file);

    if (root != nullptr)
        for (auto* group : root->getChildWithTagNameIterator ("kvrgroup"))
            for (auto* preset : group->getChildWithTagNameIterator ("kvrpreset"))
                images[preset->getStringAttribute ("name")] = preset->getStringAttribute ("image", "(none)");

    return images;
}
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

    const auto fx = readImages (fxFile);
    const auto instruments = readImages (instrumentFile);
    const auto thumbnails = host.getChildFile ("Images/Favorites");

    const std::map<juce::String, juce::String> expectedFx{
        { "Sunset", thumbnails.getChildFile ("Painter Sunset.jpg").getFullPathName() },
        { "Ocean", sandbox.getHome().getChildFile ("Pictures/Ocean.jpg").getFullPathName() },
        { "Done", sandbox.getHome().getChildFile ("Pictures/Already There.jpg").getFullPathName() },
        { "VST2", thumbnails.getChildFile ("Classic VST2.jpg").getFullPathName() },
        { "Silent", "(none)" }, // no editor
        { "Gone", "(none)" },   // plugin file missing
        { "Factory bank", "(none)" },
    };
    const std::map<juce::String, juce::String> expectedInstruments{
        { "Beta", thumbnails.getChildFile ("Shell Beta Lead.jpg").getFullPathName() },
        { "Gamma", thumbnails.getChildFile ("Kivrel Shell Gamma.jpg").getFullPathName() }, // by name, from the cache
        { "Broken", "(none)" },                                                            // preset does not parse
    };
    EXPECT_EQ (fx, expectedFx);
    EXPECT_EQ (instruments, expectedInstruments);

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
    FavoritesDocument fxDocument, instrumentDocument;
    ASSERT_TRUE (fxDocument.load (fxFile));
    ASSERT_TRUE (instrumentDocument.load (instrumentFile));
    juce::StringArray stillNeeded;

    for (const auto& entry : fxDocument.findPresetsNeedingThumbnails())
        stillNeeded.add (juce::File (entry.presetFile).getFileNameWithoutExtension());
    for (const auto& entry : instrumentDocument.findPresetsNeedingThumbnails())
        stillNeeded.add (juce::File (entry.presetFile).getFileNameWithoutExtension());

    EXPECT_EQ (stillNeeded, juce::StringArray ("Silent Helper", "Vanished Reverb", "Broken Pad"));

    EXPECT_FALSE (host.getChildFile ("ThumbnailGenerator-Loading.txt").exists());
    EXPECT_EQ (testing_support::readBytes (host.getChildFile ("scannedplugins.xml")), cacheBefore);
    EXPECT_TRUE (app.isRunning());
}

TEST_F (EndToEnd, ClosingTheWindowDuringARunQuitsCleanlyLeavesNoMarkerAndSavesNothing)
{
    ASSERT_TRUE (startRun()) << "the run did not start";

    x11.requestClose (window);
    ASSERT_TRUE (app.waitForProcessToFinish (20000));
    EXPECT_EQ (app.getExitCode(), 0u);

    EXPECT_EQ (fxFile.loadFileAsString(), fxBefore);
    EXPECT_EQ (instrumentFile.loadFileAsString(), instrumentBefore);
    EXPECT_FALSE (host.getChildFile ("ThumbnailGenerator-Loading.txt").exists());
}
