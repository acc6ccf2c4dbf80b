#include "support/MessageLoop.h"
#include "support/Sandbox.h"
#include "ui/MainComponent.h"

#include <gtest/gtest.h>
#include <regex>

namespace
{
using Rect = juce::Rectangle<int>;

struct LayoutCase
{
    int width, height;
    Rect scan, generate, stop, count, status, progress, log;
};

class MainComponentTest : public ::testing::Test
{
protected:
    testing_support::Sandbox sandbox;
    std::unique_ptr<MainComponent> component = std::make_unique<MainComponent>();
};
} // namespace

TEST_F (MainComponentTest, StartsWithTheControlsInTheirInitialStates)
{
    EXPECT_EQ (component->getWidth(), 1100);
    EXPECT_EQ (component->getHeight(), 600);

    EXPECT_EQ (component->scanButton.getButtonText(), "Scan for Presets");
    EXPECT_EQ (component->generateButton.getButtonText(), "Generate Thumbnails");
    EXPECT_EQ (component->stopButton.getButtonText(), "Stop");
    EXPECT_EQ (component->scanButton.getName(), "Scan for Presets");

    EXPECT_TRUE (component->scanButton.isEnabled());
    EXPECT_FALSE (component->generateButton.isEnabled());
    EXPECT_FALSE (component->stopButton.isEnabled());

    EXPECT_EQ (component->statusLabel.getText(), "Click 'Scan for Presets' to begin");
    EXPECT_EQ (component->presetCountLabel.getText(), "Presets needing thumbnails: 0");
    EXPECT_EQ (component->statusLabel.getJustificationType(), juce::Justification::centredLeft);
    EXPECT_EQ (component->presetCountLabel.getJustificationType(), juce::Justification::centredLeft);
    EXPECT_EQ (component->progress, 0.0);

    auto& log = component->logDisplay;
    EXPECT_TRUE (log.isMultiLine());
    EXPECT_TRUE (log.isReadOnly());
    EXPECT_TRUE (log.getText().isEmpty());
    EXPECT_EQ (log.findColour (juce::TextEditor::backgroundColourId), juce::Colour (0xff000000));
    EXPECT_EQ (log.findColour (juce::TextEditor::textColourId), juce::Colour (0xffd3d3d3));

    EXPECT_TRUE (component->logoImage.isValid());
    EXPECT_EQ (component->logoImage.getWidth(), 127);
    EXPECT_EQ (component->logoImage.getHeight(), 125);
    EXPECT_TRUE (component->logoImage.hasAlphaChannel());
}

TEST_F (MainComponentTest, ChildrenAreStackedFromScanButtonAtTheBackToTheLogAtTheFront)
{
    const std::vector<juce::Component*> expected{ &component->scanButton,       &component->generateButton,
                                                  &component->stopButton,       &component->statusLabel,
                                                  &component->presetCountLabel, &component->progressBar,
                                                  &component->logDisplay };
    ASSERT_EQ (component->getNumChildComponents(), (int) expected.size());

    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ (component->getChildComponent ((int) i), expected[i]) << "child " << i;
        EXPECT_TRUE (expected[i]->isVisible());
    }
}

TEST_F (MainComponentTest, LaysOutTheControlsForEveryWindowSize)
{
    const LayoutCase cases[] = {
        { 1100,
          600,
          { 10, 10, 120, 30 },
          { 140, 10, 140, 30 },
          { 290, 10, 80, 30 },
          { 10, 50, 1080, 25 },
          { 10, 85, 1080, 25 },
          { 10, 120, 1080, 25 },
          { 10, 155, 1080, 435 } },
        { 300,
          600,
          { 10, 10, 120, 30 },
          { 140, 10, 140, 30 },
          { 290, 10, 0, 30 },
          { 10, 50, 280, 25 },
          { 10, 85, 280, 25 },
          { 10, 120, 280, 25 },
          { 10, 155, 280, 435 } },
        { 19,
          19,
          { 10, 10, 0, 0 },
          { 10, 10, 0, 0 },
          { 10, 10, 0, 0 },
          { 10, 10, 0, 0 },
          { 10, 10, 0, 0 },
          { 10, 10, 0, 0 },
          { 10, 10, 0, 0 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + "x" + juce::String (c.height));
        component->setSize (c.width, c.height);

        EXPECT_EQ (component->scanButton.getBounds(), c.scan);
        EXPECT_EQ (component->generateButton.getBounds(), c.generate);
        EXPECT_EQ (component->stopButton.getBounds(), c.stop);
        EXPECT_EQ (component->presetCountLabel.getBounds(), c.count);
        EXPECT_EQ (component->statusLabel.getBounds(), c.status);
        EXPECT_EQ (component->progressBar.getBounds(), c.progress);
        EXPECT_EQ (component->logDisplay.getBounds(), c.log);
    }

    component->setSize (15, 15);
    for (auto* child : component->getChildren())
        EXPECT_TRUE (child->getBounds().isEmpty());
}

TEST_F (MainComponentTest, DrawsTheLogoTenInFromTheTopRightCorner)
{
    EXPECT_EQ (component->getLogoBounds (1.0), Rect (1100 - 127 - 10, 10, 127, 125));
    EXPECT_EQ (component->getLogoBounds (2.0), Rect (1100 - 73, 10, 63, 62));
}

TEST_F (MainComponentTest, PaintsDarkGreyWithTheLogoAndNothingWhereTheLogoIsMissing)
{
    // Paint only the component itself, without its children, at scale 1.
    for (auto* child : component->getChildren())
        child->setVisible (false);

    auto snapshot = component->createComponentSnapshot (component->getLocalBounds(), false, 1.0f);
    const auto background = juce::Colour (0xff222222);

    EXPECT_EQ (snapshot.getPixelAt (5, 5), background);
    EXPECT_EQ (snapshot.getPixelAt (500, 300), background);
    EXPECT_EQ (snapshot.getPixelAt (1100 - 5, 5), background) << "right margin of the logo";

    // The logo's own pixels appear in its rectangle: its centre is far from dark grey.
    const auto logoCentre = component->getLogoBounds (1.0).getCentre();
    const auto atLogo = snapshot.getPixelAt (logoCentre.x, logoCentre.y + 30);
    const auto expected = component->logoImage.getPixelAt (127 / 2, 125 / 2 + 30);
    EXPECT_NEAR (atLogo.getRed(), expected.getRed(), 8);
    EXPECT_NEAR (atLogo.getGreen(), expected.getGreen(), 8);
    EXPECT_NEAR (atLogo.getBlue(), expected.getBlue(), 8);
    EXPECT_NE (atLogo, background);

    component->logoImage = {};
    snapshot = component->createComponentSnapshot (component->getLocalBounds(), false, 1.0f);
    EXPECT_EQ (snapshot.getPixelAt (logoCentre.x, logoCentre.y + 30), background);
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

    for (const auto& c : cases)
        EXPECT_EQ (MainComponent::formatLogTime (juce::Time (2026, 11, 12, c.hours, c.minutes, c.seconds, 0, true)),
                   c.expected);
}

TEST_F (MainComponentTest, AppendsOneTimeStampedLinePerMessageAndLeavesTheCaretAtTheEnd)
{
    component->appendLog ("first");
    component->appendLog ({});
    component->appendLog ("third");

    const auto lines = juce::StringArray::fromLines (component->logDisplay.getText());
    ASSERT_EQ (lines.size(), 4); // three lines and the empty text after the last line end
    const juce::String timeStamp ("^\\[[0-9]{1,2}:[0-5][0-9]:[0-5][0-9]\\] ");

    EXPECT_TRUE (std::regex_match (lines[0].toStdString(), std::regex (timeStamp.toStdString() + "first")));
    EXPECT_TRUE (std::regex_match (lines[1].toStdString(), std::regex (timeStamp.toStdString())));
    EXPECT_TRUE (std::regex_match (lines[2].toStdString(), std::regex (timeStamp.toStdString() + "third")));
    EXPECT_TRUE (lines[3].isEmpty());
    EXPECT_EQ (component->logDisplay.getCaretPosition(), component->logDisplay.getTotalNumChars());
}
