// What makes a capture unusable: nothing painted yet, or another window over
// the editor's.
#include "processing/CaptureCheck.h"
#include "processing/WindowCoverage.h"

#include <gtest/gtest.h>

namespace
{
struct BlankCase
{
    const char* description;
    std::function<juce::Image()> make;
    bool blank;
};

void PrintTo (const BlankCase& c, std::ostream* out)
{
    *out << c.description;
}

juce::Image solid (int width, int height, juce::Colour colour)
{
    juce::Image image (juce::Image::RGB, width, height, false);
    image.clear (image.getBounds(), colour);
    return image;
}

class BlankCapture : public ::testing::TestWithParam<BlankCase>
{
};

TEST_P (BlankCapture, IsOneColourOverNearlyAllOfIt)
{
    EXPECT_EQ (isBlankCapture (GetParam().make()), GetParam().blank);
}

INSTANTIATE_TEST_SUITE_P (
    Captures, BlankCapture,
    ::testing::Values (BlankCase{ "black", [] { return solid (400, 200, juce::Colours::black); }, true },
                       BlankCase{ "one grey with noise within the tolerance",
                                  []
                                  {
                                      auto image = solid (400, 200, juce::Colour (0xff808080));
                                      juce::Random random (7);

                                      for (int y = 0; y < 200; ++y)
                                          for (int x = 0; x < 400; ++x)
                                              image.setPixelAt (x, y,
                                                                juce::Colour::greyLevel (
                                                                    (float) (0x80 + random.nextInt (9) - 4) / 255.0f));

                                      return image;
                                  },
                                  true },
                       BlankCase{ "a corner-to-corner one-pixel line on black",
                                  []
                                  {
                                      auto image = solid (400, 200, juce::Colours::black);
                                      for (int x = 0; x < 400; ++x)
                                          image.setPixelAt (x, x / 2, juce::Colours::white);
                                      return image;
                                  },
                                  true },
                       BlankCase{ "two blocks on a background",
                                  []
                                  {
                                      auto image = solid (400, 200, juce::Colour (0xff404040));
                                      image.clear ({ 20, 20, 60, 60 }, juce::Colours::cyan);
                                      image.clear ({ 320, 120, 60, 60 }, juce::Colours::orange);
                                      return image;
                                  },
                                  false },
                       BlankCase{ "a block in a corner whose colour is not the background's",
                                  []
                                  {
                                      auto image = solid (400, 200, juce::Colours::navy);
                                      image.clear ({ 0, 0, 200, 100 }, juce::Colours::yellow);
                                      return image;
                                  },
                                  false },
                       BlankCase{ "a gradient",
                                  []
                                  {
                                      juce::Image image (juce::Image::RGB, 400, 200, false);
                                      juce::Graphics g (image);
                                      g.setGradientFill (juce::ColourGradient (juce::Colours::black, 0, 0,
                                                                               juce::Colours::white, 400, 0, false));
                                      g.fillAll();
                                      return image;
                                  },
                                  false },
                       BlankCase{ "one grey in a black frame of two pixels",
                                  []
                                  {
                                      auto image = solid (404, 204, juce::Colours::black);
                                      image.clear ({ 2, 2, 400, 200 }, juce::Colour (0xff808080));
                                      return image;
                                  },
                                  true },
                       BlankCase{ "a single pixel", [] { return solid (1, 1, juce::Colours::red); }, true },
                       BlankCase{ "nothing", [] { return juce::Image(); }, true }),
    [] (const ::testing::TestParamInfo<BlankCase>& caseInfo) { return "Case" + std::to_string (caseInfo.index); });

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
