// What makes a capture unusable: nothing painted yet, or another window over
// the editor's.
#include "processing/CaptureCheck.h"
#include "processing/WindowCoverage.h"

#include <gtest/gtest.h>

namespace
{
// One picture and the verdict expected for it. The picture is held as a function, so it is built
// inside the test body when the case runs, not while the parameter list is put together.
struct BlankCase
{
    const char* description;
    std::function<juce::Image()> make;
    bool blank;
};

// GoogleTest finds this overload through the argument's namespace and uses it to print the
// parameter. Without it a failure would show the struct's raw bytes instead of the description.
void PrintTo (const BlankCase& c, std::ostream* out)
{
    *out << c.description;
}

juce::Image solid (int width, int height, juce::Colour colour)
{
    // The false leaves the pixels uncleared, so the clear below has to cover the whole bounds
    // before the image is read.
    juce::Image image (juce::Image::RGB, width, height, false);
    image.clear (image.getBounds(), colour);
    return image;
}

/** One colour with a small random difference on every pixel and channel. */
juce::Image withNoise (int width, int height, juce::Colour colour, int levels)
{
    auto image = solid (width, height, colour);
    // The fixed seed repeats the same random sequence on every run, so a verdict near the
    // tolerance does not change from run to run.
    juce::Random random (7);
    // nextInt gives 0 to 2 * levels, and taking levels off centres that on zero. A level of 128
    // with levels 4 ends up between 124 and 132. The clamp keeps dark and bright channels from
    // wrapping round in the cast to eight bits.
    const auto vary = [&] (juce::uint8 level)
    { return (juce::uint8) juce::jlimit (0, 255, (int) level + random.nextInt (2 * levels + 1) - levels); };

    // Each channel draws its own random number, so the noise shifts the hue as well as the
    // brightness. The language leaves open the order in which the three arguments are evaluated;
    // the cases may rely on the range of the noise, but not on exact pixels.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelAt (x, y,
                              juce::Colour (vary (colour.getRed()), vary (colour.getGreen()), vary (colour.getBlue())));

    return image;
}

/** A flat editor: a background with a few controls drawn as one-pixel outlines. */
juce::Image outlinedControls (juce::Colour background, juce::Colour outline)
{
    auto image = solid (400, 200, background);
    juce::Graphics g (image);
    g.setColour (outline);

    // The outlines hold 192, 188 and 192 pixels, 572 of the picture's 80000 or about 0.7 percent.
    // That is little, but it must be enough for a picture not to count as blank.
    for (const auto& control : { juce::Rectangle<int> (33, 41, 77, 21), juce::Rectangle<int> (161, 43, 75, 21),
                                 juce::Rectangle<int> (289, 41, 77, 21) })
        g.drawRect (control, 1);

    return image;
}

class BlankCapture : public ::testing::TestWithParam<BlankCase>
{
};

TEST_P (BlankCapture, IsBlankOnlyWhenNothingStandsOutFromOneColour)
{
    EXPECT_EQ (isBlankCapture (GetParam().make()), GetParam().blank);
}

// The cases expected to be blank come first, then those with content. Tests are named by index
// because the descriptions hold spaces, which GoogleTest does not accept in a name; a case
// inserted in the middle therefore renumbers those after it.
INSTANTIATE_TEST_SUITE_P (
    Captures, BlankCapture,
    ::testing::Values (
        BlankCase{ "black", [] { return solid (400, 200, juce::Colours::black); }, true },
        BlankCase{ "white", [] { return solid (400, 200, juce::Colours::white); }, true },
        BlankCase{ "one grey with noise of four levels",
                   [] { return withNoise (400, 200, juce::Colour (0xff808080), 4); }, true },
        BlankCase{ "one colour with noise of six levels, as far as the tolerance",
                   [] { return withNoise (1000, 500, juce::Colour (0xff2a4d7f), 6); }, true },
        BlankCase{ "one colour dithered by a level in a checkerboard",
                   []
                   {
                       auto image = solid (400, 200, juce::Colour (0xff3c3c46));
                       // Starting at y % 2 shifts every other row by one pixel, so half of all
                       // pixels are one level higher in each channel and no single colour has a
                       // majority.
                       for (int y = 0; y < 200; ++y)
                           for (int x = (y % 2); x < 400; x += 2)
                               image.setPixelAt (x, y, juce::Colour (0xff3d3d47));
                       return image;
                   },
                   true },
        BlankCase{ "one colour through a JPEG of low quality",
                   []
                   {
                       juce::MemoryOutputStream stream;
                       juce::JPEGImageFormat jpeg;
                       jpeg.setQuality (0.3f);
                       jpeg.writeImageToStream (solid (400, 200, juce::Colour (0xff5a7d3c)), stream);
                       // The false makes the input read the output stream's memory without copying
                       // it, so stream must stay alive until decodeImage has returned. JPEG is
                       // lossy, so the decoded colour need not equal the one written.
                       juce::MemoryInputStream input (stream.getData(), stream.getDataSize(), false);
                       return jpeg.decodeImage (input);
                   },
                   true },
        BlankCase{ "three stray pixels on black",
                   []
                   {
                       auto image = solid (400, 200, juce::Colours::black);
                       // White on black is the strongest contrast there is, yet three pixels of
                       // 80000 must still count as blank: contrast alone does not decide.
                       for (const auto point : { juce::Point<int> (50, 50), { 200, 100 }, { 350, 150 } })
                           image.setPixelAt (point.x, point.y, juce::Colours::white);
                       return image;
                   },
                   true },
        BlankCase{ "one grey in a black frame of two pixels",
                   []
                   {
                       auto image = solid (404, 204, juce::Colours::black);
                       // The fill leaves a border of two pixels on each side, 2416 pixels in all.
                       // That is more than the 400 of the diagonal line below, which is not blank,
                       // so a count of differing pixels does not decide alone either.
                       image.clear ({ 2, 2, 400, 200 }, juce::Colour (0xff808080));
                       return image;
                   },
                   true },
        BlankCase{ "a single pixel", [] { return solid (1, 1, juce::Colours::red); }, true },
        BlankCase{ "nothing", [] { return juce::Image(); }, true },
        BlankCase{ "a corner-to-corner one-pixel line on black",
                   []
                   {
                       auto image = solid (400, 200, juce::Colours::black);
                       // Integer division puts two neighbouring pixels on each row, from y 0 to
                       // 199. These 400 pixels are 0.5 percent of the picture.
                       for (int x = 0; x < 400; ++x)
                           image.setPixelAt (x, x / 2, juce::Colours::white);
                       return image;
                   },
                   false },
        BlankCase{ "controls outlined in one-pixel lines on a flat background",
                   [] { return outlinedControls (juce::Colour (0xffe8e8e8), juce::Colour (0xff303030)); }, false },
        BlankCase{ "outlines that differ from the background by ten levels",
                   [] { return outlinedControls (juce::Colour (0xff202020), juce::Colour (0xff2a2a2a)); }, false },
        BlankCase{ "a small label on a noisy background",
                   []
                   {
                       // The noise goes in before the text, so the letters keep their full
                       // contrast while the background varies by up to three levels.
                       auto image = withNoise (400, 200, juce::Colour (0xff303848), 3);
                       juce::Graphics g (image);
                       g.setColour (juce::Colours::white);
                       g.setFont (11.0f);
                       g.drawText ("Gain", 20, 20, 60, 14, juce::Justification::centredLeft);
                       return image;
                   },
                   false },
        BlankCase{ "two blocks on a background",
                   []
                   {
                       auto image = solid (400, 200, juce::Colour (0xff404040));
                       // Each block has 3600 pixels, so together they cover 9 percent of the
                       // picture.
                       image.clear ({ 20, 20, 60, 60 }, juce::Colours::cyan);
                       image.clear ({ 320, 120, 60, 60 }, juce::Colours::orange);
                       return image;
                   },
                   false },
        BlankCase{ "a block in a corner whose colour is not the background's",
                   []
                   {
                       auto image = solid (400, 200, juce::Colours::navy);
                       // The block covers a quarter of the picture including pixel (0, 0), so the
                       // top-left corner does not show the background colour.
                       image.clear ({ 0, 0, 200, 100 }, juce::Colours::yellow);
                       return image;
                   },
                   false },
        BlankCase{ "a gradient",
                   []
                   {
                       juce::Image image (juce::Image::RGB, 400, 200, false);
                       juce::Graphics g (image);
                       // The colour runs from black to white across 400 columns, about 0.6 of a
                       // level per column. Neighbouring pixels hardly differ; the content shows
                       // only over a distance.
                       g.setGradientFill (
                           juce::ColourGradient (juce::Colours::black, 0, 0, juce::Colours::white, 400, 0, false));
                       // The image was created uncleared, so this fill must reach every pixel.
                       g.fillAll();
                       return image;
                   },
                   false },
        BlankCase{ "a small label in an ARGB capture",
                   []
                   {
                       // The other drawn cases use RGB images; this one has an alpha channel and
                       // starts out transparent until fillAll makes it opaque.
                       juce::Image image (juce::Image::ARGB, 400, 200, true);
                       juce::Graphics g (image);
                       g.fillAll (juce::Colours::darkslategrey);
                       g.setColour (juce::Colours::lightgrey);
                       g.setFont (11.0f);
                       g.drawText ("Gain", 300, 160, 60, 14, juce::Justification::centredLeft);
                       return image;
                   },
                   false }),
    [] (const ::testing::TestParamInfo<BlankCase>& caseInfo) { return "Case" + std::to_string (caseInfo.index); });

// A stack of windows over the editor and the title expected back, or nullopt when none covers it.
// The list runs upwards from the window nearest the editor, and an entry without a third value
// counts as shown.
struct CoverCase
{
    const char* description;
    std::vector<WindowCoverage::WindowAbove> above;
    std::optional<juce::String> coverer;
};

void PrintTo (const CoverCase& c, std::ostream* out)
{
    *out << c.description;
}

class WindowCoverer : public ::testing::TestWithParam<CoverCase>
{
};

TEST_P (WindowCoverer, IsTheFirstVisibleWindowAboveThatOverlapsTheEditor)
{
    // The editor covers x 100 to 499 and y 100 to 299. A window at (499, 299) therefore shares
    // exactly one pixel with it, while one that ends at x 100 or starts at y 300 only touches it.
    const juce::Rectangle<int> editor (100, 100, 400, 200);
    EXPECT_EQ (WindowCoverage::findCoverer (editor, GetParam().above), GetParam().coverer);
}

INSTANTIATE_TEST_SUITE_P (
    Stacks, WindowCoverer,
    ::testing::Values (CoverCase{ "nothing above", {}, std::nullopt },
                       CoverCase{ "windows beside it and touching its edges",
                                  { { "Left", { 0, 100, 100, 200 } }, { "Below", { 100, 300, 400, 50 } } },
                                  std::nullopt },
                       CoverCase{
                           "one pixel over its corner", { { "Menu", { 499, 299, 50, 50 } } }, juce::String ("Menu") },
                       CoverCase{ "a hidden window over it, then a shown one",
                                  { { "Hidden", { 100, 100, 400, 200 }, false }, { "Tooltip", { 200, 150, 20, 10 } } },
                                  juce::String ("Tooltip") },
                       CoverCase{ "two over it: the lower one is named",
                                  { { "Lower", { 0, 0, 1000, 1000 } }, { "Upper", { 150, 150, 10, 10 } } },
                                  juce::String ("Lower") }),
    [] (const ::testing::TestParamInfo<CoverCase>& caseInfo) { return "Case" + std::to_string (caseInfo.index); });
} // namespace

namespace
{
/** What lay behind an editor: the tool's black log with lines of grey text. */
juce::Image logBehind()
{
    auto image = solid (400, 200, juce::Colours::black);
    juce::Graphics g (image);
    g.setColour (juce::Colours::lightgrey);
    g.setFont (14.0f);

    // Lines are 16 pixels apart, so the last one spans y 182 to 198 and all twelve fit into the
    // height of 200.
    for (int line = 0; line < 12; ++line)
        g.drawText ("[4:51:0" + juce::String (line) + "] Captured screenshot: 502x252", 6, 6 + line * 16, 380, 16,
                    juce::Justification::left);

    return image;
}
} // namespace

// A capture that is still what the screen showed before the editor's window
// appeared is no picture of the editor; an editor drawn over it is, dark or not.
TEST (ScreenBehindTheEditor, IsToldApartFromAnyPictureTheEditorDraws)
{
    // Copying a juce::Image shares its pixels, so the cases that draw on this picture call
    // createCopy first. Drawing on a plain copy would change what every case is compared with.
    const auto behind = logBehind();

    const struct
    {
        const char* description;
        juce::Image capture;
        bool showsBehind;
    } cases[] = {
        { "the editor never painted: the log is still there", behind, true },
        { "the same with a frame drawn around it",
          [&]
          {
              auto image = behind.createCopy();
              juce::Graphics (image).drawRect (image.getBounds(), 1);
              return image;
          }(),
          true },
        { "a dark editor with a few outlines over the dark log", outlinedControls (juce::Colours::black, juce::Colours::grey),
          false },
        { "a painted editor", outlinedControls (juce::Colours::darkblue, juce::Colours::yellow), false },
        { "an editor that drew over the left half only",
          [&]
          {
              auto image = behind.createCopy();
              // The right half still matches the log pixel for pixel, so a partial match must not
              // be taken for an unpainted editor.
              image.clear ({ 0, 0, 200, 200 }, juce::Colours::darkred);
              return image;
          }(),
          false },
    };

    // All cases run in one test, so the description is streamed to tell which one failed; EXPECT
    // lets the rest go on.
    for (const auto& c : cases)
        EXPECT_EQ (showsWhatLayBehind (c.capture, behind), c.showsBehind) << c.description;

    // A plain screen behind tells nothing (the blank check does), and neither does no image.
    EXPECT_FALSE (showsWhatLayBehind (solid (400, 200, juce::Colours::black), solid (400, 200, juce::Colours::black)));
    // The braces make a null image, so here a valid capture meets no picture of what lay behind.
    EXPECT_FALSE (showsWhatLayBehind (behind, {}));
}
