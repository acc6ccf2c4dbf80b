#pragma once

/** How long each favorite of a run takes: the editor renders for
    renderTicks ticks of renderTickIntervalMs before the capture (about two
    seconds), and the next favorite starts delayBetweenFavoritesMs after the
    last one finished.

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
} // namespace RunTiming
