#pragma once

// What the "Kivrel Test Painter" editor paints, in editor pixels, for the
// plugin and for tests that look at the screen: a white 500 by 250 area with
// four solid 100 by 100 blocks of pure colours, and a full-width band at the
// bottom in the colour of the plugin's state (see PainterState.h).

#include <array>
#include <cstdint>

namespace painter_picture
{
constexpr int width = 500;
constexpr int height = 250;

constexpr std::uint32_t background = 0xffffffffu;

struct Block
{
    int x, y, w, h;
    std::uint32_t argb;
};

constexpr std::array<Block, 4> blocks{ {
    { 20, 50, 100, 100, 0xffff0000u },  // red
    { 140, 50, 100, 100, 0xff00ff00u }, // green
    { 260, 50, 100, 100, 0xff0000ffu }, // blue
    { 380, 50, 100, 100, 0xffffff00u }, // yellow
} };

/** The band: full width, from bandTop to the bottom edge. */
constexpr int bandTop = 200;
} // namespace painter_picture
