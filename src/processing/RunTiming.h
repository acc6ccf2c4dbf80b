#pragma once

#include "processing/WorkerProtocol.h"

#include <chrono>

/** How long each favorite of a run takes: the editor renders for
    renderTicks ticks of renderTickIntervalMs before the capture (about two
    seconds), and the next favorite starts delayBetweenFavoritesMs after the
    last one finished.

    A capture that another window covers, or that shows nothing yet, is taken
    again within the limits below before the favorite fails.

    Each step in which a plugin's code runs for a favorite has a limit
    (StepLimits): loading the plugin and restoring its state, which can take
    long for instruments full of samples, two minutes; opening its editor,
    each tick of its rendering, the capture and releasing it 30 seconds. A
    plugin that takes longer has stopped responding: the main process ends its
    worker and excludes it (PluginWatchdog).
*/
namespace RunTiming
{
constexpr int renderTicks = 40;
constexpr int renderTickIntervalMs = 50;
constexpr int delayBetweenFavoritesMs = 100;

/** How many favorites the tool's window makes side by side at most: editors
    mostly wait while they render, so more than the processor's cores pay off,
    as far as the screen has room for them (EditorPlaces).
*/
constexpr int favoritesAtOnce = 4;

/** How long the steps of a plugin's code may take before the plugin counts as
    not responding; tests shorten them.
*/
struct StepLimits
{
    std::chrono::seconds loading{ 120 }; // loading the plugin, restoring its state
    std::chrono::seconds other{ 30 };    // every other step

    /** The limit of the named step (WorkerProtocol::Steps). */
    std::chrono::seconds forStep (const juce::String& step) const
    {
        return step == WorkerProtocol::Steps::loading || step == WorkerProtocol::Steps::restoringState ? loading
                                                                                                        : other;
    }
};

// What the capture waits for beyond the render time: a covered editor is
// raised and looked at again every captureRetryTicks ticks for up to
// coveredRetryLimitMs; a blank one keeps rendering for up to
// blankRetryLimitSeconds more.
constexpr int captureRetryTicks = 5;
constexpr int coveredRetryLimitMs = 1000;
constexpr int blankRetryLimitSeconds = 3;

// When the editor window and the plugin's windows inside it draw themselves
// anew (PluginEditorWindow::redrawWhole), in ticks after its showing: by then
// a plugin that takes the display's scale once it is shown has resized itself.
constexpr int editorSettleTicks = 6;
} // namespace RunTiming
