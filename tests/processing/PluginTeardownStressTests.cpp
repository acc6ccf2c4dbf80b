// Many cycles of what the queue does with one VST3 favorite, in one process:
// load the painter, show its editor in the queue's window, capture the window
// and unload, the capture and the teardown done from a timer callback as the
// queue does them. The render wait is left out: the teardown only has to meet
// the plugin's own file descriptors while they are busy, which they are as soon
// as the editor paints.
#include "painter/PainterPicture.h"
#include "plugins/PluginLoader.h"
#include "processing/PluginEditorWindow.h"
#include "processing/ScreenCapture.h"
#include "support/MessageLoop.h"
#include "support/Sandbox.h"

#include <gtest/gtest.h>

namespace
{
/** Runs the cycles on the message loop. Each cycle shows the painter, then on
    every tick repaints it and tries a capture; the first capture that shows the
    painter's picture ends the cycle: window closed, plugin unloaded, in that
    same timer callback.
*/
class PainterCycles final : private juce::Timer
{
public:
    explicit PainterCycles (int cyclesToRun)
        : cyclesWanted (cyclesToRun)
    {
        loader.runStartupSteps();
    }

    ~PainterCycles() override
    {
        stopTimer();
        window.reset();
        loader.unloadPlugin();
    }

    /** Starts the first cycle; returns false with a reason when it cannot. */
    bool start()
    {
        return startCycle();
    }

    bool isFinished() const
    {
        return cyclesDone == cyclesWanted || failure.isNotEmpty();
    }

    int getCyclesDone() const
    {
        return cyclesDone;
    }

    const juce::String& getFailure() const
    {
        return failure;
    }

    PluginLoader& getLoader()
    {
        return loader;
    }

private:
    bool startCycle()
    {
        bool loaded = false;
        loader.loadPlugin (TEST_PLUGIN_VST3_PATH, "Kivrel Test Painter", false,
                           [&loaded, this] (bool success, const juce::String& error)
                           {
                               loaded = success;

                               if (! success)
                                   failure = "load failed: " + error;
                           });

        if (! loaded)
            return false;

        std::unique_ptr<juce::AudioProcessorEditor> newEditor (loader.pluginInstance->createEditorIfNeeded());
        editor = newEditor.get();

        if (editor == nullptr)
        {
            failure = "the painter has no editor";
            return false;
        }

        window = std::make_unique<PluginEditorWindow> ("Kivrel Test Painter", std::move (newEditor));
        window->setTopLeftPosition (50, 50);
        window->setVisible (true);
        ticks = 0;
        startTimer (10);
        return true;
    }

    /** Whether the capture shows the painter's blocks (inside the window's one-pixel frame). */
    static bool showsPainter (const juce::Image& capture)
    {
        if (! capture.isValid() || capture.getWidth() != painter_picture::width + 2)
            return false;

        for (const auto& block : painter_picture::blocks)
            if (capture.getPixelAt (1 + block.x + block.w / 2, 1 + block.y + block.h / 2) != juce::Colour (block.argb))
                return false;

        return true;
    }

    void timerCallback() override
    {
        // Between cycles: the next one starts a tick after the last one ended,
        // as the queue pauses between favorites.
        if (window == nullptr)
        {
            if (! startCycle())
                stopTimer();

            return;
        }

        editor->repaint();

        if (! showsPainter (captureWindowImage (window.get())))
        {
            if (++ticks > 500)
            {
                stopTimer();
                failure = "cycle " + juce::String (cyclesDone + 1) + ": the painter never showed";
            }

            return;
        }

        window.reset();
        editor = nullptr;
        loader.unloadPlugin();

        if (++cyclesDone == cyclesWanted)
            stopTimer();
    }

    testing_support::Sandbox sandbox;
    PluginLoader loader;
    std::unique_ptr<PluginEditorWindow> window;
    juce::AudioProcessorEditor* editor = nullptr;
    const int cyclesWanted;
    int cyclesDone = 0;
    int ticks = 0;
    juce::String failure;
};
} // namespace

TEST (PluginTeardownStress, TheVst3PainterIsLoadedShownCapturedAndUnloadedAHundredTimesInOneProcess)
{
    PainterCycles cycles (100);
    ASSERT_TRUE (cycles.start()) << cycles.getFailure();

    // A limit against a hang, not a speed goal: under Wine on a busy machine a
    // cycle takes about a second.
    ASSERT_TRUE (testing_support::pumpUntil ([&] { return cycles.isFinished(); }, 200000))
        << "after " << cycles.getCyclesDone() << " cycles";
    EXPECT_EQ (cycles.getFailure(), juce::String());
    EXPECT_EQ (cycles.getCyclesDone(), 100);
    EXPECT_EQ (cycles.getLoader().pluginInstance, nullptr);
}
