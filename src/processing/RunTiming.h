#pragma once

/** How long each favorite of a run takes: the editor renders for
    renderTicks ticks of renderTickIntervalMs before the capture (about two
    seconds), and the next favorite starts delayBetweenFavoritesMs after the
    last one finished.
*/
namespace RunTiming
{
constexpr int renderTicks = 40;
constexpr int renderTickIntervalMs = 50;
constexpr int delayBetweenFavoritesMs = 100;
} // namespace RunTiming
