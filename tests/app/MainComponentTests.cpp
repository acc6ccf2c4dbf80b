/*
 * Checks the main window's component without running the application: its initial state, stacking
 * order, layout, painting and log. Each test gets a fresh fixture that builds a sandbox, then the
 * component, and then looks the controls up by name. The tests read everything through those
 * pointers, which belong to the component. Layout and painting are compared with exact pixel
 * numbers, so a change to a margin, a button width or the logo must be made here too.
 */
#include "support/Controls.h"
#include "support/Sandbox.h"
#include "ui/MainComponent.h"

#include <BinaryData.h>
#include <gtest/gtest.h>
#include <regex>

namespace
{
using Rect = juce::Rectangle<int>;

// The cases are filled by position with braces, so the order of the rectangles is part of every
// table row below. An empty {} for the last one means a rectangle of zero size at the origin.
struct LayoutCase
{
    int width, height;
    Rect scan, generate, stop, excludedPlugins, showResults, count, status, progress, log, latestThumbnail;
};

class MainComponentTest : public ::testing::Test
{
protected:
    // A fatal failure here makes GoogleTest skip the test body, which is why the tests dereference
    // the control pointers without checking them again.
    void SetUp() override
    {
        controls = testing_support::findMainWindowControls (*component);
        ASSERT_TRUE (controls.allFound()) << "every control is found by its name";
    }

    // Members are built in this order and destroyed in reverse: the sandbox is in place before the
    // component is constructed and outlives it, and the control pointers come last because they
    // point into the component.
    testing_support::Sandbox sandbox;
    std::unique_ptr<MainComponent> component = std::make_unique<MainComponent>();
    testing_support::MainWindowControls controls;
};
} // namespace

TEST_F (MainComponentTest, StartsWithTheControlsInTheirInitialStates)
{
    EXPECT_EQ (component->getWidth(), 1100);
    EXPECT_EQ (component->getHeight(), 600);

    // Found by name, the buttons show the texts they are named by.
    EXPECT_EQ (controls.scan->getButtonText(), "Scan for Presets");
    EXPECT_EQ (controls.generate->getButtonText(), "Generate Thumbnails");
    EXPECT_EQ (controls.stop->getButtonText(), "Stop");

    EXPECT_TRUE (controls.scan->isEnabled());
    EXPECT_FALSE (controls.generate->isEnabled());
    EXPECT_FALSE (controls.stop->isEnabled());
    EXPECT_TRUE (controls.excludedPlugins->isEnabled());
    EXPECT_FALSE (controls.showResults->isEnabled()) << "there is no run to show yet";
    EXPECT_FALSE (controls.latestThumbnail->getImage().isValid());

    EXPECT_EQ (controls.status->getText(), "Click 'Scan for Presets' to begin");
    EXPECT_EQ (controls.count->getText(), "Presets needing thumbnails: 0");
    EXPECT_EQ (controls.status->getJustificationType(), juce::Justification::centredLeft);
    EXPECT_EQ (controls.count->getJustificationType(), juce::Justification::centredLeft);

    component->addToDesktop (0); // the progress bar tells its value only inside a window
    EXPECT_EQ (testing_support::getProgressValue (*controls.progress), 0.0);

    auto& log = *controls.log;
    EXPECT_TRUE (log.isMultiLine());
    EXPECT_TRUE (log.isReadOnly());
    EXPECT_TRUE (log.getText().isEmpty());
    EXPECT_EQ (log.findColour (juce::TextEditor::backgroundColourId), juce::Colour (0xff000000));
    EXPECT_EQ (log.findColour (juce::TextEditor::textColourId), juce::Colour (0xffd3d3d3));
}

// JUCE paints child 0 first, so the index is the depth from back to front. The order is not the
// one on screen: the status label comes before the count here, while the layout places the count's
// row above it.
TEST_F (MainComponentTest, ChildrenAreStackedFromScanButtonAtTheBackToTheLogAtTheFront)
{
    const std::vector<juce::Component*> expected{
        controls.scan,   controls.generate, controls.stop,     controls.excludedPlugins, controls.showResults,
        controls.status, controls.count,    controls.progress, controls.log,             controls.latestThumbnail
    };
    ASSERT_EQ (component->getNumChildComponents(), (int) expected.size());

    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ (component->getChildComponent ((int) i), expected[i]) << "child " << i;
        EXPECT_TRUE (expected[i]->isVisible());
    }
}

TEST_F (MainComponentTest, LaysOutTheControlsForEveryWindowSize)
{
    // Buttons start 10 from the left with gaps of 10, so generate begins at 10 + 120 + 10 = 140.
    // The rows below are inset by 10 on both sides: 1100 - 20 = 1080 wide, and the log ends at 155
    // + 435 = 590. The thumbnail ends 10 before the logo: 1100 - 137 - 10 - 200 = 753. At width
    // 800 that would be 453, left of the last button's end at 650, so it is empty. At width 300
    // the usable area ends at 290, where the last three buttons collapse to width 0.
    const LayoutCase cases[] = {
        { 1100,
          600,
          { 10, 10, 120, 30 },
          { 140, 10, 140, 30 },
          { 290, 10, 80, 30 },
          { 380, 10, 140, 30 },
          { 530, 10, 120, 30 },
          { 10, 50, 1080, 25 },
          { 10, 85, 1080, 25 },
          { 10, 120, 1080, 25 },
          { 10, 155, 1080, 435 },
          { 753, 10, 200, 100 } }, // between the status lines' text and the logo
        { 800,
          600,
          { 10, 10, 120, 30 },
          { 140, 10, 140, 30 },
          { 290, 10, 80, 30 },
          { 380, 10, 140, 30 },
          { 530, 10, 120, 30 },
          { 10, 50, 780, 25 },
          { 10, 85, 780, 25 },
          { 10, 120, 780, 25 },
          { 10, 155, 780, 435 },
          {} }, // no room beside the buttons
        { 300,
          600,
          { 10, 10, 120, 30 },
          { 140, 10, 140, 30 },
          { 290, 10, 0, 30 },
          { 290, 10, 0, 30 },
          { 290, 10, 0, 30 },
          { 10, 50, 280, 25 },
          { 10, 85, 280, 25 },
          { 10, 120, 280, 25 },
          { 10, 155, 280, 435 },
          {} },
        { 19,
          19,
          { 10, 10, 0, 0 },
          { 10, 10, 0, 0 },
          { 10, 10, 0, 0 },
          { 10, 10, 0, 0 },
          { 10, 10, 0, 0 },
          { 10, 10, 0, 0 },
          { 10, 10, 0, 0 },
          { 10, 10, 0, 0 },
          { 10, 10, 0, 0 },
          {} },
    };

    // One component passes through all the sizes, so a layout must not depend on the one before
    // it. The first size is the one the component starts with, so that row checks the layout made
    // at construction.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + "x" + juce::String (c.height));
        component->setSize (c.width, c.height);

        EXPECT_EQ (controls.scan->getBounds(), c.scan);
        EXPECT_EQ (controls.generate->getBounds(), c.generate);
        EXPECT_EQ (controls.stop->getBounds(), c.stop);
        EXPECT_EQ (controls.excludedPlugins->getBounds(), c.excludedPlugins);
        EXPECT_EQ (controls.showResults->getBounds(), c.showResults);
        EXPECT_EQ (controls.latestThumbnail->getBounds(), c.latestThumbnail);
        EXPECT_EQ (controls.count->getBounds(), c.count);
        EXPECT_EQ (controls.status->getBounds(), c.status);
        EXPECT_EQ (controls.progress->getBounds(), c.progress);
        EXPECT_EQ (controls.log->getBounds(), c.log);
    }

    // Smaller than the two margins together, the component has no usable area. Only emptiness is
    // required here, not a position.
    component->setSize (15, 15);
    for (auto* child : component->getChildren())
        EXPECT_TRUE (child->getBounds().isEmpty());
}

TEST_F (MainComponentTest, DrawsTheLogoTenInFromTheTopRightCorner)
{
    // The scale is the number of physical pixels per logical one, and the logo keeps its physical
    // size. At 2.0 its 127 by 125 pixels take 63 by 62 logical units, halves rounded down, and the
    // left edge moves to 1100 - 63 - 10 = 1027.
    EXPECT_EQ (component->getLogoBounds (1.0), Rect (1100 - 127 - 10, 10, 127, 125));
    EXPECT_EQ (component->getLogoBounds (2.0), Rect (1100 - 73, 10, 63, 62));
}

TEST_F (MainComponentTest, PaintsDarkGreyWithTheEmbeddedLogoAtItsPixelSize)
{
    // The logo the tool carries: 127 by 125 pixels with transparent parts.
    const auto logo =
        juce::ImageFileFormat::loadFrom (BinaryData::kivrellogo_png, (size_t) BinaryData::kivrellogo_pngSize);
    ASSERT_TRUE (logo.isValid());
    ASSERT_EQ (logo.getBounds(), Rect (0, 0, 127, 125));
    EXPECT_TRUE (logo.hasAlphaChannel());

    // Paint only the component itself, without its children, at scale 1.
    for (auto* child : component->getChildren())
        child->setVisible (false);

    const auto snapshot = component->createComponentSnapshot (component->getLocalBounds(), false, 1.0f);
    const auto background = juce::Colour (0xff222222);

    EXPECT_EQ (snapshot.getPixelAt (5, 5), background);
    EXPECT_EQ (snapshot.getPixelAt (500, 300), background);
    EXPECT_EQ (snapshot.getPixelAt (1100 - 5, 5), background) << "right margin of the logo";
    EXPECT_EQ (snapshot.getPixelAt (1100 - 127 - 10, 10 + 125), background) << "below the logo";

    // Each of the logo's pixels appears over the background, unscaled, in its rectangle.
    const auto origin = component->getLogoBounds (1.0).getTopLeft();
    // The two extra counters keep the comparison meaningful: it has to have met fully transparent
    // pixels, and opaque ones that differ from the background. Without the latter, a logo that was
    // not drawn at all could pass.
    auto differentPixels = 0, transparentPixels = 0, opaquePixels = 0;

    for (int y = 0; y < logo.getHeight(); ++y)
    {
        for (int x = 0; x < logo.getWidth(); ++x)
        {
            const auto source = logo.getPixelAt (x, y);
            const auto expected = background.overlaidWith (source);
            const auto shown = snapshot.getPixelAt (origin.x + x, origin.y + y);
            transparentPixels += source.getAlpha() == 0 ? 1 : 0;
            opaquePixels += source.getAlpha() == 255 && expected != background ? 1 : 0;

            // Blending may round differently in the renderer and in overlaidWith, so each channel
            // may be off by up to 3 of 255.
            if (std::abs (shown.getRed() - expected.getRed()) > 3
                || std::abs (shown.getGreen() - expected.getGreen()) > 3
                || std::abs (shown.getBlue() - expected.getBlue()) > 3)
                ++differentPixels;
        }
    }

    EXPECT_EQ (differentPixels, 0);
    EXPECT_GT (transparentPixels, 0) << "the background shows through the logo's transparent parts";
    EXPECT_GT (opaquePixels, 0);
}

TEST (LogLine, FormatsTheTimeOnTheTwentyFourHourClockWithoutALeadingZeroOnTheHour)
{
    const struct
    {
        int hours, minutes, seconds;
        const char* expected;
    } cases[] = {
        { 9, 5, 3, "9:05:03" }, { 14, 30, 0, "14:30:00" }, { 0, 0, 9, "0:00:09" }, { 23, 59, 59, "23:59:59" }
    };

    // JUCE counts months from 0, so 11 is December. The last argument makes the time local, so the
    // expected hour does not depend on the machine's time zone.
    for (const auto& c : cases)
        EXPECT_EQ (MainComponent::formatLogTime (juce::Time (2026, 11, 12, c.hours, c.minutes, c.seconds, 0, true)),
                   c.expected);
}

TEST_F (MainComponentTest, AppendsOneTimeStampedLinePerMessageAndLeavesTheCaretAtTheEnd)
{
    component->appendLog ("first");
    component->appendLog ({});
    component->appendLog ("third");

    const auto lines = juce::StringArray::fromLines (controls.log->getText());
    ASSERT_EQ (lines.size(), 4); // three lines and the empty text after the last line end
    const juce::String timeStamp ("^\\[[0-9]{1,2}:[0-5][0-9]:[0-5][0-9]\\] ");

    // regex_match must match the whole line, so nothing may follow the message. The empty message
    // still gives a line, made of the time stamp and its trailing space.
    EXPECT_TRUE (std::regex_match (lines[0].toStdString(), std::regex (timeStamp.toStdString() + "first")));
    EXPECT_TRUE (std::regex_match (lines[1].toStdString(), std::regex (timeStamp.toStdString())));
    EXPECT_TRUE (std::regex_match (lines[2].toStdString(), std::regex (timeStamp.toStdString() + "third")));
    EXPECT_TRUE (lines[3].isEmpty());
    EXPECT_EQ (controls.log->getCaretPosition(), controls.log->getTotalNumChars());
}
