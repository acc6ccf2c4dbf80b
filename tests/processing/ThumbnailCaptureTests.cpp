// Thumbnails captured from the screen: the VST3 test painter's editor shows a
// fixed picture and a band in the colour its state names; the thumbnail must
// show both, in their places.
#include "painter/PainterPicture.h"
#include "processing/ProcessingQueue.h"
#include "support/MessageLoop.h"
#include "support/PresetFiles.h"
#include "support/Sandbox.h"
#include "support/ThumbnailPixels.h"

#include <gtest/gtest.h>

namespace
{
// Pairs what the queue reported with the picture read back from disk, so a test can tell a failed
// run from a bad image. The image stays null unless the run both completed and succeeded.
struct Thumbnail
{
    ProcessingResult result;
    juce::Image image;
};

/** Runs the queue over one painter favorite whose state sets the band colour. */
Thumbnail makePainterThumbnail (const testing_support::Sandbox& sandbox, juce::uint32 bandColour,
                                const juce::String& imagePath = {})
{
    // The colour is part of the file name, so runs that share one sandbox get separate presets:
    // 0xffff8000 gives "Painter ffff8000.kpreset".
    const auto presetFile = sandbox.getHome().getChildFile (
        "Presets/FX/Painter " + juce::String::toHexString ((int) bandColour) + ".kpreset");
    // EXPECT rather than ASSERT, because the fatal macros return without a value and so cannot be
    // used in a function that returns one.
    EXPECT_TRUE (testing_support::writePresetFile (presetFile, TEST_PLUGIN_VST3_PATH, "Kivrel Test Painter",
                                                   testing_support::makePainterMemoryBlockText (bandColour)));

    FavoriteEntry entry;
    entry.presetFile = presetFile.getFullPathName();
    entry.imagePath = imagePath;

    Thumbnail thumbnail;
    ProcessingQueue queue;
    bool complete = false;
    // Both callbacks are set before start() so that no report is missed; with a single entry, the
    // stored result is that favorite's.
    queue.onResult = [&] (const ProcessingResult& result) { thumbnail.result = result; };
    queue.onComplete = [&] (int, int) { complete = true; };
    queue.runStartupSteps();
    queue.start ({ entry }, nullptr, nullptr);

    // Waits up to 30 seconds while messages are pumped. After a timeout or a failed result nothing
    // is loaded, and the caller's checks on success and isValid() report it.
    if (testing_support::pumpUntil ([&] { return complete; }, 30000) && thumbnail.result.success)
        thumbnail.image = juce::ImageFileFormat::loadFrom (juce::File (thumbnail.result.thumbnailPath));

    return thumbnail;
}

/** The thumbnail's pixel at a point of the 500 by 250 painter editor. */
juce::Colour pixelAtEditorPoint (const juce::Image& image, int editorX, int editorY)
{
    return testing_support::pixelAtEditorPoint (image, painter_picture::width, editorX, editorY);
}

void expectNear (juce::Colour actual, juce::uint32 expectedArgb, const char* what)
{
    testing_support::expectColourNear (actual, expectedArgb, what);
}
} // namespace

TEST (ThumbnailCapture, ShowsTheEditorsPictureInPlaceWithTheBandColourFromThePresetsState)
{
    testing_support::Sandbox sandbox;

    // The two colours are each other with red and blue exchanged, so swapped channels or a band
    // that ignores the state cannot pass both rounds.
    for (const auto bandColour : { 0xffff8000u, 0xff0080ffu })
    {
        SCOPED_TRACE (juce::String::toHexString ((int) bandColour));
        const auto thumbnail = makePainterThumbnail (sandbox, bandColour);

        ASSERT_TRUE (thumbnail.result.success) << thumbnail.result.errorMessage;
        ASSERT_TRUE (thumbnail.image.isValid());
        // The 500 by 250 editor has the canvas's 2:1 shape, so it is enlarged 1.2 times and needs
        // no bars.
        EXPECT_EQ (thumbnail.image.getWidth(), 600);
        EXPECT_EQ (thumbnail.image.getHeight(), 300);

        // Samples each block at its centre, away from edges that scaling and JPEG compression
        // blur.
        for (const auto& block : painter_picture::blocks)
            expectNear (pixelAtEditorPoint (thumbnail.image, block.x + block.w / 2, block.y + block.h / 2), block.argb,
                        "block");

        // Editor point (10, 10) lands at about (12, 12) in the thumbnail.
        expectNear (pixelAtEditorPoint (thumbnail.image, 10, 10), painter_picture::background, "background");
        expectNear (pixelAtEditorPoint (thumbnail.image, 250, (painter_picture::bandTop + painter_picture::height) / 2),
                    bandColour, "band");
    }
}

TEST (ThumbnailCapture, RegeneratesAMissingImageAtTheFavoritesOwnPath)
{
    testing_support::Sandbox sandbox;
    const auto ownPath = sandbox.getHome().getChildFile ("Pictures/Mine/Painter.jpg");

    const auto thumbnail = makePainterThumbnail (sandbox, 0xff00ff00u, ownPath.getFullPathName());

    ASSERT_TRUE (thumbnail.result.success) << thumbnail.result.errorMessage;
    EXPECT_EQ (thumbnail.result.thumbnailPath, ownPath.getFullPathName());
    EXPECT_TRUE (thumbnail.image.isValid());
    // The image must go only to the favorite's own path, with no copy under the host's default
    // Images folder.
    EXPECT_FALSE (sandbox.getHostDataFolder().getChildFile ("Images").exists());
}
