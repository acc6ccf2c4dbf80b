#pragma once

/** How long each favorite of a run takes: the editor renders for
    renderTicks ticks of renderTickIntervalMs before the capture (about two
    seconds), and the next favorite starts delayBetweenFavoritesMs after the
    last one finished.

    A capture that another window covers, or that shows nothing yet, is taken
    again within the limits below before the favorite fails.

    Each step in which a plugin's code runs for a favorite (loading, restoring
    its state, opening its editor, the capture, releasing it) has
    pluginResponseLimitSeconds to return; a plugin that takes longer has hung,
    and the tool ends so that the next start excludes it (PluginWatchdog).
*/
namespace RunTiming
{
constexpr int renderTicks = 40;
constexpr int renderTickIntervalMs = 50;
constexpr int delayBetweenFavoritesMs = 100;
constexpr int pluginResponseLimitSeconds = 30;

// What the capture waits for beyond the render time: a covered editor is
// raised and looked at again every captureRetryTicks ticks for up to
// coveredRetryLimitMs; a blank one keeps rendering for up to
// blankRetryLimitSeconds more.
constexpr int captureRetryTicks = 5;
constexpr int coveredRetryLimitMs = 1000;
constexpr int blankRetryLimitSeconds = 3;

// Where the editor window is shown a second time (WorkerPlatform::
// showsEditorsAgainOnceSettled), how long after its first showing.
constexpr int editorSettleTicks = 6;
} // namespace RunTiming
