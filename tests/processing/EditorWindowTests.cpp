// Editor windows as a run shows them, several at once: what a window brings
// along on the screen (on Windows, the windows of its drop shadow) stays within
// the run's gap, so an editor never lies over another's picture.
#include "plugins/PluginLoader.h"
#include "processing/PluginEditorWindow.h"
#include "processing/WindowCoverage.h"
#include "support/MessageLoop.h"
#include "support/Sandbox.h"

#include <gtest/gtest.h>

namespace
{
/** The VST3 painter, loaded and shown in an editor window at a place. */
class ShownPainter final
{
public:
    explicit ShownPainter (juce::Point<int> topLeft)
    {
        loader.runStartupSteps();
        loader.loadPlugin (TEST_PLUGIN_VST3_PATH, "Kivrel Test Painter", false,
                           [this] (bool success, const juce::String&) { loaded = success; });

        if (! loaded)
            return;

        std::unique_ptr<juce::AudioProcessorEditor> editor (loader.pluginInstance->createEditorIfNeeded());

        if (editor == nullptr)
            return;

        window = std::make_unique<PluginEditorWindow> ("Kivrel Test Painter", std::move (editor));
        window->setTopLeftPosition (topLeft);
        window->setVisible (true);
    }

    ~ShownPainter()
    {
        window.reset();
        loader.unloadPlugin();
    }

    PluginEditorWindow* getWindow() const
    {
        return window.get();
    }

private:
    PluginLoader loader;
    bool loaded = false;
    std::unique_ptr<PluginEditorWindow> window;
};
} // namespace

TEST (EditorWindows, ShownAtTheRunsGapFromAnotherNothingOfEitherLiesOverTheOther)
{
    testing_support::Sandbox sandbox;

    ShownPainter lower ({ 50, 400 });
    ASSERT_NE (lower.getWindow(), nullptr) << "the painter could not be shown";

    // Above the first, as far from it as the run keeps editors apart, and in
    // front of it: shown after it.
    ShownPainter upper ({ 50, 400 - PluginEditorWindow::gap - lower.getWindow()->getHeight() });
    ASSERT_NE (upper.getWindow(), nullptr) << "the painter could not be shown";

    ASSERT_TRUE (testing_support::pumpUntil (
        [&] { return WindowCoverage::inspect (*lower.getWindow()).shown && WindowCoverage::inspect (*upper.getWindow()).shown; }));
    ASSERT_TRUE (testing_support::pumpPendingMessages());

    const auto state = WindowCoverage::inspect (*lower.getWindow());
    const auto coverer = WindowCoverage::findCoverer (state.bounds, state.above);
    EXPECT_FALSE (coverer.has_value()) << "the lower editor is covered by " << coverer.value_or ("");
}
