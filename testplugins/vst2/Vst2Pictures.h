#pragma once

// What the editors of the VST2 test plugins paint, in editor pixels, for the
// plugins and for tests that look at the screen. Colours are 0xRRGGBB. Each
// picture is a background with two solid rectangles, or, when speckled, a
// background of small squares in many colours (a picture that compresses
// badly, as real plugin editors with textures and text do).

#include <array>
#include <chrono>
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

    /** How long the editor shows only its background before the picture:
        0 shows it at once, a negative time never.
    */
    int blankForMilliseconds = 0;

    /** Whether the editor, on every idle call, moves the top-level window it
        lies in half past the screen's right edge, as an editor that places its
        own window badly might.
    */
    bool leavesTheScreen = false;

    /** Whether the editor's window never paints, not even its background, so
        that the screen keeps what lay where it appeared (as an editor whose
        OpenGL picture never reaches a screen copy does).
    */
    bool neverPaints = false;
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

/** "Kivrel Test Huge": wider and taller than any screen the tests use, two
    blocks on dark green. */
constexpr Picture testHuge{
    2600, 1600, 0x004000u, { { { 100, 100, 1000, 1400, 0xffff00u }, { 1400, 100, 1000, 1400, 0xff00ffu } } }
};

/** Whether the picture is to be shown this long after its editor opened, or
    only its background (see Picture::blankForMilliseconds).
*/
inline bool isPictureDue (const Picture& picture, std::chrono::steady_clock::duration sinceOpened)
{
    return picture.blankForMilliseconds == 0
           || (picture.blankForMilliseconds > 0
               && sinceOpened >= std::chrono::milliseconds (picture.blankForMilliseconds));
}

/** "Kivrel Test Late Painter": for its first three seconds only its background,
    as an editor that draws late; then green and red on dark blue. */
constexpr Picture testLatePainter{ 400,       200,
                                   0x102040u, { { { 20, 20, 170, 160, 0x00ff00u }, { 210, 20, 170, 160, 0xff0000u } } },
                                   false,     3000 };

/** "Kivrel Test Blank": an editor that never shows more than its grey background. */
constexpr Picture testBlank{ 400,       200,
                             0x808080u, { { { 20, 20, 170, 160, 0xffffffu }, { 210, 20, 170, 160, 0x000000u } } },
                             false,     -1 };

/** "Kivrel Test Wanderer": yellow and blue on black, in a window it keeps
    moving half off the screen. */
constexpr Picture testWanderer{ 400,       200,
                                0x000000u, { { { 20, 20, 170, 160, 0xffff00u }, { 210, 20, 170, 160, 0x0000ffu } } },
                                false,     0,
                                true };
/** "Kivrel Test Unpainted": a window that never paints; the picture it would
    show is white and black on grey. */
constexpr Picture testUnpainted{ 400,   200,   0x808080u, { { { 20, 20, 170, 160, 0xffffffu }, { 210, 20, 170, 160, 0x000000u } } },
                                 false, 0,     false,     true };
} // namespace vst2_pictures
