// A main window that waits for the user asks for no work: nothing repaints
// while nothing changes, before a scan, after one and after a run.
#include "support/Controls.h"
#include "support/MessageLoop.h"
#include "support/PresetFiles.h"
#include "support/Sandbox.h"
#include "ui/MainComponent.h"
#include "ui/QuietProgressBar.h"

#include <gtest/gtest.h>

namespace
{
/** Counts the repaints that a component asks for, its children's included:
    each passes through the component's cached image on its way to the screen.
    For components that are not on the screen (it paints nothing itself).
*/
class RepaintCounter final : public juce::CachedComponentImage
{
public:
    /** Installs itself in the component, which owns it from then on. */
    static RepaintCounter& installIn (juce::Component& component)
    {
        auto* counter = new RepaintCounter();
        component.setCachedComponentImage (counter);
        counter->count = 0;
        return *counter;
    }

    /** The repaints asked for over a second of the message loop. */
    int countOverASecond()
    {
        count = 0;
        testing_support::pumpUntil ([] { return false; }, 1000);
        return count;
    }

    int count = 0;

private:
    RepaintCounter() = default;

    void paint (juce::Graphics&) override {}

    bool invalidateAll() override
    {
        ++count;
        return true;
    }

    bool invalidate (const juce::Rectangle<int>&) override
    {
        ++count;
        return true;
    }

    void releaseResources() override {}
};

TEST (QuietProgressBar, RepaintsOnceForEachChangeOfItsValueAndNeverWhileItStaysTheSame)
{
    juce::Component holder;
    double value = 0.0;
    QuietProgressBar bar (value);
    holder.setBounds (0, 0, 400, 30);
    bar.setBounds (holder.getLocalBounds());
    holder.addAndMakeVisible (bar);
    holder.setVisible (true);
    auto& repaints = RepaintCounter::installIn (holder);

    EXPECT_EQ (repaints.countOverASecond(), 0) << "at 0%";

    for (const auto step : { 0.25, 1.0 })
    {
        repaints.count = 0;
        bar.setProgress (step);
        EXPECT_EQ (repaints.count, 1) << "the change to " << step;
        EXPECT_EQ (value, step) << "the value the bar is bound to, which accessibility clients read";

        bar.setProgress (step);
        EXPECT_EQ (repaints.count, 1) << "the same value again";
        EXPECT_EQ (repaints.countOverASecond(), 0) << "standing at " << step;
    }

    repaints.count = 0;
    bar.setProgress (1.5);
    EXPECT_EQ (repaints.count, 0) << "a value beyond 1 is 1";
    EXPECT_EQ (value, 1.0);
}

class IdleMainComponent : public ::testing::Test
{
protected:
    void SetUp() override
    {
        component->setVisible (true);
        ASSERT_TRUE (testing_support::pumpPendingMessages()) << "the start-up steps ran";
        controls = testing_support::findMainWindowControls (*component);
        ASSERT_TRUE (controls.allFound());
        repaints = &RepaintCounter::installIn (*component);
    }

    void scan()
    {
        controls.scan->triggerClick();
        ASSERT_TRUE (testing_support::pumpUntil ([this] { return controls.status->getText() == "Scan complete"; }));
    }

    testing_support::Sandbox sandbox;
    std::unique_ptr<MainComponent> component = std::make_unique<MainComponent>();
    testing_support::MainWindowControls controls;
    RepaintCounter* repaints = nullptr;
};

TEST_F (IdleMainComponent, AsksForNoRepaintBeforeAScanOrAfterOne)
{
    EXPECT_EQ (repaints->countOverASecond(), 0) << "before a scan";

    scan();
    EXPECT_EQ (repaints->countOverASecond(), 0) << "after a scan";
}

TEST_F (IdleMainComponent, AsksForNoRepaintAfterARunThatFilledTheProgressBar)
{
    // Two favorites whose plugin is missing: each fails at once, without a worker.
    const auto missingPlugin = sandbox.getHome().getChildFile ("Plugins/Missing.vst3").getFullPathName();
    juce::StringArray lines ("<favorites>", "<kvrgroup name=\"Missing\">");

    for (const auto* name : { "First", "Second" })
    {
        const auto preset = sandbox.getHome().getChildFile ("Presets/" + juce::String (name) + ".kpreset");
        ASSERT_TRUE (testing_support::writePresetFile (preset, missingPlugin, "Missing"));
        lines.add ("<kvrpreset name=\"" + juce::String (name) + "\" file=\"" + preset.getFullPathName() + "\"/>");
    }

    lines.add ("</kvrgroup>");
    lines.add ("</favorites>");
    sandbox.writeFile (".config/Kivrel/Host/FXFavorites.xml", lines.joinIntoString ("\n"));

    scan();
    controls.generate->triggerClick();
    ASSERT_TRUE (testing_support::pumpUntil ([this] { return controls.status->getText().startsWith ("Complete!"); }))
        << controls.status->getText();
    ASSERT_EQ (controls.status->getText(), "Complete! Success: 0, Failed: 2");

    EXPECT_EQ (repaints->countOverASecond(), 0) << "with the progress bar at 100%";
}
} // namespace
