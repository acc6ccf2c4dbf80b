#include "processing/ThumbnailFile.h"
#include "processing/ThumbnailImage.h"
#include "support/Sandbox.h"

#include <gtest/gtest.h>

namespace
{
/** A capture of the given size filled with one colour. */
juce::Image makeCapture (int width, int height, juce::Colour colour)
{
    juce::Image image (juce::Image::RGB, width, height, false);
    image.clear (image.getBounds(), colour);
    return image;
}

/** The part of the canvas that is not black, or an empty rectangle. */
juce::Rectangle<int> findPainted (const juce::Image& image)
{
    juce::Rectangle<int> painted;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getBrightness() > 0.5f)
                painted = painted.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : painted.getUnion ({ x, y, 1, 1 });

    return painted;
}
} // namespace

TEST (ThumbnailImage, FitsEveryCaptureIntoSixHundredByThreeHundredCentredOnBlack)
{
    const struct
    {
        int width, height;
        juce::Rectangle<int> expectedPainted;
    } cases[] = {
        { 1200, 600, { 0, 0, 600, 300 } },  // half size, fills the canvas
        { 800, 800, { 150, 0, 300, 300 } }, // bars left and right
        { 300, 100, { 0, 50, 600, 200 } },  // enlarged, bars above and below
        { 601, 300, { 0, 0, 600, 299 } },   // scale just under 1: bottom row stays black
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + "x" + juce::String (c.height));
        const auto thumbnail = makeThumbnailImage (makeCapture (c.width, c.height, juce::Colours::white));

        ASSERT_TRUE (thumbnail.isValid());
        EXPECT_EQ (thumbnail.getWidth(), 600);
        EXPECT_EQ (thumbnail.getHeight(), 300);
        EXPECT_EQ (thumbnail.getFormat(), juce::Image::RGB);
        EXPECT_EQ (findPainted (thumbnail), c.expectedPainted);
    }
}

TEST (ThumbnailImage, GivesNothingForNothing)
{
    EXPECT_TRUE (makeThumbnailImage ({}).isNull());
}

TEST (ThumbnailFile, ReplacesTheNineUnsafeCharactersInTheHostsImagesFolder)
{
    testing_support::Sandbox sandbox;
    const auto folder = sandbox.getHostDataFolder().getChildFile ("Images").getChildFile ("Favorites");

    EXPECT_EQ (getThumbnailFolder(), folder);
    EXPECT_FALSE (folder.exists()) << "asking for the folder must not create it";

    EXPECT_EQ (makeThumbnailFile ("Bass: Low/High"), folder.getChildFile ("Bass_ Low_High.jpg"));
    EXPECT_EQ (makeThumbnailFile ("a\\b/c:d*e?f\"g<h>i|j"), folder.getChildFile ("a_b_c_d_e_f_g_h_i_j.jpg"));
    const auto unicodeName = juce::String (juce::CharPointer_UTF8 ("Gr\xc3\xb6\xc3\x9f"
                                                                   "e & (Pad) #1"));
    EXPECT_EQ (makeThumbnailFile (unicodeName).getFullPathName(),
               folder.getChildFile (unicodeName + ".jpg").getFullPathName());
    EXPECT_EQ (makeThumbnailFile ({}).getFullPathName(),
               folder.getFullPathName() + juce::File::getSeparatorString() + ".jpg");
}

TEST (ThumbnailFile, NumbersTheNameUntilItIsFree)
{
    testing_support::Sandbox sandbox;
    const auto folder = getThumbnailFolder();
    folder.createDirectory();

    EXPECT_EQ (makeThumbnailFile ("Pad"), folder.getChildFile ("Pad.jpg"));

    folder.getChildFile ("Pad.jpg").replaceWithText ("x");
    EXPECT_EQ (makeThumbnailFile ("Pad"), folder.getChildFile ("Pad_1.jpg"));

    folder.getChildFile ("Pad_1.jpg").replaceWithText ("x");
    EXPECT_EQ (makeThumbnailFile ("Pad"), folder.getChildFile ("Pad_2.jpg"));
}

TEST (ThumbnailFile, AFolderInTheWayKeepsItsNameAndTheWriteFails)
{
    testing_support::Sandbox sandbox;
    const auto inTheWay = getThumbnailFolder().getChildFile ("Pad.jpg");
    inTheWay.createDirectory();

    const auto target = makeThumbnailFile ("Pad");
    EXPECT_EQ (target, inTheWay);
    EXPECT_FALSE (writeThumbnailFile (makeThumbnailImage (makeCapture (600, 300, juce::Colours::red)), target));
}

TEST (ThumbnailFile, WritesAJpegThatReplacesAnExistingFileInsteadOfAppending)
{
    testing_support::Sandbox sandbox;
    const auto target = sandbox.getHome().getChildFile ("deep/er/Shared.jpg");

    ASSERT_TRUE (writeThumbnailFile (makeThumbnailImage (makeCapture (1200, 600, juce::Colours::red)), target));
    const auto firstSize = target.getSize();

    ASSERT_TRUE (writeThumbnailFile (makeThumbnailImage (makeCapture (1200, 600, juce::Colours::blue)), target));
    EXPECT_LT (target.getSize(), firstSize + firstSize / 2) << "the second image was appended";

    const auto read = juce::ImageFileFormat::loadFrom (target);
    ASSERT_TRUE (read.isValid());
    EXPECT_EQ (read.getWidth(), 600);
    EXPECT_EQ (read.getHeight(), 300);

    const auto centre = read.getPixelAt (300, 150);
    EXPECT_GT (centre.getBlue(), 200);
    EXPECT_LT (centre.getRed(), 50);
}
