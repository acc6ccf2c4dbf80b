#pragma once

// What the editors of the VST2 test plugins paint, in editor pixels, for the
// plugins and for tests that look at the screen. Colours are 0xRRGGBB. Each
// picture is a background with two solid rectangles, or, when speckled, a
// background of small squares in many colours (a picture that compresses
// badly, as real plugin editors with textures and text do).

#include <array>
#include <cstdint>

namespace vst2_pictures
{
struct Rect
{
    int x, y, w, h;
    std::uint32_t rgb;
};

struct Picture
{
    int width, height;
    std::uint32_t background;
    std::array<Rect, 2> rects;
    bool speckled = false;
};

/** "Kivrel Test VST2": cyan and orange on dark grey. */
constexpr Picture testVst2{
    400, 200, 0x404040u, { { { 20, 20, 170, 160, 0x00ffffu }, { 210, 20, 170, 160, 0xff8000u } } }
};

/** The shell's plugins: white, with a black square on the right and a square
    of the plugin's own colour on the left (Alpha red, Beta green, Gamma blue). */
constexpr Picture shellAlpha{
    300, 150, 0xffffffu, { { { 10, 10, 130, 130, 0xff0000u }, { 160, 10, 130, 130, 0x000000u } } }
};
constexpr Picture shellBeta{
    300, 150, 0xffffffu, { { { 10, 10, 130, 130, 0x00ff00u }, { 160, 10, 130, 130, 0x000000u } } }
};
constexpr Picture shellGamma{
    300, 150, 0xffffffu, { { { 10, 10, 130, 130, 0x0000ffu }, { 160, 10, 130, 130, 0x000000u } } }
};
/** "Kivrel Test Speckle": two squares on a background of 2 by 2 pixel squares in
    eight colours, so its thumbnail's JPEG is tens of kilobytes. */
constexpr Picture testSpeckle{
    400, 200, 0x000000u, { { { 20, 20, 60, 60, 0xffffffu }, { 320, 120, 60, 60, 0xffffffu } } }, true
};
/** "Kivrel Test Wide": an editor wider and taller than most, a yellow and a
    magenta block on navy. */
constexpr Picture testWide{
    1000, 500, 0x000040u, { { { 40, 40, 400, 420, 0xffff00u }, { 560, 40, 400, 420, 0xff00ffu } } }
};
} // namespace vst2_pictures
