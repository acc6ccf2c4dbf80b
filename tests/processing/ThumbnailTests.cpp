/*
 * Checks the way from a captured picture to a JPEG on disk: makeThumbnailImage fits the capture to
 * the canvas, makeThumbnailFile picks a free path for a name, and writeThumbnailFile stores the
 * one at the other. The helpers at the top make captures with known content and measure where a
 * result is painted. Tests that touch the disk create a Sandbox before they ask for a path, so the
 * host's folders resolve inside it. The last test stands apart and checks the wording of the time
 * left in a run.
 */
#include "host/HostDataFolder.h"
#include "processing/RunPace.h"
#include "processing/ThumbnailFile.h"
#include "processing/ThumbnailImage.h"
#include "support/Sandbox.h"
#include "support/SmallFileSystem.h"

#include <gtest/gtest.h>

namespace
{
/** A capture of the given size filled with one colour. */
juce::Image makeCapture (int width, int height, juce::Colour colour)
{
    // The image is created uncleared, so the fill below is what gives its pixels a defined value.
    juce::Image image (juce::Image::RGB, width, height, false);
    image.clear (image.getBounds(), colour);
    return image;
}

/** A capture of random pixels: its JPEG is far larger than a file stream's buffer. */
juce::Image makeNoiseCapture (int width, int height)
{
    juce::Image image (juce::Image::RGB, width, height, false);
    // The fixed seed gives the same pixels, and so the same JPEG size, on each run.
    juce::Random random (42);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelAt (x, y, juce::Colour ((juce::uint32) random.nextInt() | 0xff000000u));

    return image;
}

/** The part of the canvas that is not black, or an empty rectangle. */
juce::Rectangle<int> findPainted (const juce::Image& image)
{
    // Ends as the bounding box of the bright pixels: with corners at (150, 0) and (449, 299) it is
    // { 150, 0, 300, 300 }. Dark gaps inside the box go unnoticed, and edge pixels blended to half
    // brightness or less do not count.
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
    // The scale is the smaller of 600 / width and 300 / height. For 300 x 100 that is min (2, 3) =
    // 2, giving 600 x 200 with (300 - 200) / 2 = 50 black rows above and below.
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
    // A null image comes back as null, not as an empty black canvas.
    EXPECT_TRUE (makeThumbnailImage ({}).isNull());
}

TEST (ThumbnailFile, ReplacesTheNineUnsafeCharactersInTheHostsImagesFolder)
{
    testing_support::Sandbox sandbox;
    const auto folder = sandbox.getHostDataFolder().getChildFile ("Images").getChildFile ("Favorites");

    EXPECT_EQ (HostDataFolder::getThumbnailFolder(), folder);
    EXPECT_FALSE (folder.exists()) << "asking for the folder must not create it";

    EXPECT_EQ (makeThumbnailFile ("Bass: Low/High"), folder.getChildFile ("Bass_ Low_High.jpg"));
    // Each of the nine characters becomes one underscore of its own, while the letters between
    // them stay.
    EXPECT_EQ (makeThumbnailFile ("a\\b/c:d*e?f\"g<h>i|j"), folder.getChildFile ("a_b_c_d_e_f_g_h_i_j.jpg"));
    // The literal is split after \x9f because a hex escape takes in every hex digit that follows,
    // and the next letter, e, is one.
    const auto unicodeName = juce::String (juce::CharPointer_UTF8 ("Gr\xc3\xb6\xc3\x9f"
                                                                   "e & (Pad) #1"));
    EXPECT_EQ (makeThumbnailFile (unicodeName).getFullPathName(),
               folder.getChildFile (unicodeName + ".jpg").getFullPathName());
    // An empty name is not refused: only the extension is left as the file name.
    EXPECT_EQ (makeThumbnailFile ({}).getFullPathName(),
               folder.getFullPathName() + juce::File::getSeparatorString() + ".jpg");
}

TEST (ThumbnailFile, NumbersTheNameUntilItIsFree)
{
    testing_support::Sandbox sandbox;
    const auto folder = HostDataFolder::getThumbnailFolder();
    // Needed because asking for the folder's path does not create it.
    folder.createDirectory();

    EXPECT_EQ (makeThumbnailFile ("Pad"), folder.getChildFile ("Pad.jpg"));

    // makeThumbnailFile only returns a path and reserves nothing, so the file has to exist before
    // the name counts as taken.
    folder.getChildFile ("Pad.jpg").replaceWithText ("x");
    EXPECT_EQ (makeThumbnailFile ("Pad"), folder.getChildFile ("Pad_1.jpg"));

    folder.getChildFile ("Pad_1.jpg").replaceWithText ("x");
    EXPECT_EQ (makeThumbnailFile ("Pad"), folder.getChildFile ("Pad_2.jpg"));
}

TEST (ThumbnailFile, AFolderInTheWayKeepsItsNameAndTheWriteFails)
{
    testing_support::Sandbox sandbox;
    // Only a file makes a name count as taken. A folder called Pad.jpg does not lead to Pad_1.jpg,
    // so the clash shows up in the write instead.
    const auto inTheWay = HostDataFolder::getThumbnailFolder().getChildFile ("Pad.jpg");
    inTheWay.createDirectory();

    const auto target = makeThumbnailFile ("Pad");
    EXPECT_EQ (target, inTheWay);
    const auto written = writeThumbnailFile (makeThumbnailImage (makeCapture (600, 300, juce::Colours::red)), target);
    EXPECT_TRUE (written.failed());
    EXPECT_TRUE (inTheWay.isDirectory());
}

TEST (ThumbnailFile, WritesAJpegThatReplacesAnExistingFileInsteadOfAppending)
{
    testing_support::Sandbox sandbox;
    // Neither deep nor er exists yet, so the write has to create the parent folders too.
    const auto target = sandbox.getHome().getChildFile ("deep/er/Shared.jpg");

    ASSERT_TRUE (writeThumbnailFile (makeThumbnailImage (makeCapture (1200, 600, juce::Colours::red)), target));
    const auto firstSize = target.getSize();

    ASSERT_TRUE (writeThumbnailFile (makeThumbnailImage (makeCapture (1200, 600, juce::Colours::blue)), target));
    // Two plain images of one size compress to similar sizes, so appending would about double the
    // file. With a first size of 4000 bytes the limit is 6000, and an appended file would hold
    // about 8000.
    EXPECT_LT (target.getSize(), firstSize + firstSize / 2) << "the second image was appended";

    const auto read = juce::ImageFileFormat::loadFrom (target);
    ASSERT_TRUE (read.isValid());
    EXPECT_EQ (read.getWidth(), 600);
    EXPECT_EQ (read.getHeight(), 300);

    // JPEG is lossy, so the colour is checked against bounds and not for exact blue.
    const auto centre = read.getPixelAt (300, 150);
    EXPECT_GT (centre.getBlue(), 200);
    EXPECT_LT (centre.getRed(), 50);
}

TEST (ThumbnailFile, APartialFileThatAnEndedWriteLeftIsReplacedNotContinued)
{
    // A process ended during its write leaves the partial file beside the
    // target; the next write of that thumbnail starts it afresh.
    const struct
    {
        const char* left;
        size_t bytes;
    } cases[] = {
        { "a partial file larger than the new thumbnail", 256 * 1024 },
        { "a partial file smaller than the new thumbnail", 1000 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.left);
        // A new sandbox for each case keeps the first case's thumbnail out of the second.
        testing_support::Sandbox sandbox;
        const auto target = HostDataFolder::getThumbnailFolder().getChildFile ("Pad.jpg");
        ASSERT_TRUE (target.getParentDirectory().createDirectory());
        juce::MemoryBlock junk (c.bytes);
        junk.fillWith (0x5a);
        ASSERT_TRUE (getPartialThumbnailFile (target).replaceWithData (junk.getData(), junk.getSize()));

        const auto written = writeThumbnailFile (makeThumbnailImage (makeCapture (600, 300, juce::Colours::blue)), target);
        EXPECT_TRUE (written.wasOk()) << written.getErrorMessage();
        EXPECT_FALSE (getPartialThumbnailFile (target).exists());

        const auto read = juce::ImageFileFormat::loadFrom (target);
        EXPECT_TRUE (read.isValid() && read.getPixelAt (300, 150).getBlue() > 200)
            << "the thumbnail holds what the partial file held";
    }
}

TEST (ThumbnailFile, AWriteThatDoesNotReachTheDiskWholeFailsWithTheReasonAndLeavesNoFile)
{
    const struct
    {
        const char* situation;
        // detailed selects both the noise capture and the 12 KB of free space; readOnly takes the
        // place of filling the file system.
        bool detailed, readOnly;
        const char* reason;
    } cases[] = {
        // The encoder meets the failed write while it is still encoding.
        { "a detailed thumbnail on a file system with 12 KB free", true, false, "No space left on device" },
        // Everything fits the stream's buffer; the write fails when the buffer goes to disk.
        { "a plain thumbnail on a full file system", false, false, "No space left on device" },
        { "a thumbnail on a read-only file system", false, true, "Read-only file system" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.situation);
        testing_support::Sandbox sandbox;
        const auto folder = sandbox.getHome().getChildFile ("Images");
        // Declared after the sandbox, so it is destroyed first, while the folder it is mounted on
        // still exists.
        testing_support::SmallFileSystem fileSystem (folder, 64 * 1024);

        // The skip returns from the whole test, so the remaining cases are not tried either.
        if (! fileSystem.isMounted())
            GTEST_SKIP() << "a small file system cannot be made here: " << fileSystem.getProblem();

        ASSERT_TRUE (c.readOnly ? fileSystem.makeReadOnly() : fileSystem.fillLeavingFree (c.detailed ? 12 * 1024 : 0));

        // The noise already has the thumbnail's size, so the scale is 1 and no smoothing makes it
        // easier to compress.
        const auto capture = c.detailed ? makeNoiseCapture (600, 300) : makeCapture (600, 300, juce::Colours::red);
        const auto target = folder.getChildFile ("Pad.jpg");
        const auto written = writeThumbnailFile (makeThumbnailImage (capture), target);

        EXPECT_FALSE (written.wasOk());
        EXPECT_EQ (written.getErrorMessage(), c.reason);
        EXPECT_FALSE (target.exists()) << "a partial thumbnail is left behind";
    }
}

// The status line's time left, from the run's pace so far.
TEST (RunPace, TellsTheTimeLeftFromThePaceOfTheFavoritesDone)
{
    // The time left is secondsSoFar / done * (total - done), rounded to the nearest unit: 100 s
    // for 1 of 50 leaves 4900 s, or 81.7 minutes, told as 82; 9900 s is 2.75 hours, told as 3.
    // With done at 0 there is nothing to divide by, hence the empty text.
    const struct
    {
        double secondsSoFar;
        int done, total;
        const char* expected;
    } cases[] = {
        { 0.0, 0, 10, "" },                          // nothing done: no pace yet
        { 30.0, 10, 10, "" },                        // all done
        { 3.0, 1, 10, "less than a minute left" },   // 27 s
        { 10.0, 1, 8, "about 1 minute left" },       // 70 s
        { 60.0, 6, 30, "about 4 minutes left" },     // 240 s
        { 100.0, 1, 50, "about 82 minutes left" },   // below an hour and a half: minutes
        { 100.0, 1, 100, "about 3 hours left" },     // 9900 s
    };

    for (const auto& c : cases)
        EXPECT_EQ (RunPace::describeTimeLeft (c.secondsSoFar, c.done, c.total), juce::String (c.expected))
            << c.secondsSoFar << " s for " << c.done << " of " << c.total;
}
