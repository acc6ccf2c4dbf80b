#pragma once

#include <juce_graphics/juce_graphics.h>

/** A capture in which fewer pixels than this stand out from the background
    shows nothing: a one-pixel outline or a small label has a few dozen at
    least.
*/
constexpr int minimumDrawnPixels = 16;

/** Whether a capture shows nothing: an editor that has not painted yet
    (OpenGL editors often draw their first frames late) gives one colour.

    Looks at every pixel, 4 pixels in from the image's edges, where the
    window's frame lies. The background is each channel's median; a pixel
    stands out from it when one of its channels differs by more than the
    tolerance, which noise within the tolerance (dithering, compression) never
    does. The capture is blank when fewer than minimumDrawnPixels stand out.
*/
bool isBlankCapture (const juce::Image& capture, int tolerance = 6);

/** Whether a capture of a window shows what the screen showed at its place
    before the window appeared (behind, captured there then): an editor whose
    picture never reaches the screen (an OpenGL or Direct3D surface a screen
    copy cannot read, a native window that never paints) leaves what lay
    beneath it on the screen.

    Looks at the pixels of behind that stand out from its median colour (text,
    icons, other windows' content), 4 pixels in from the edges; the capture
    shows what lay behind when at least 9 in 10 of them are still there,
    within the tolerance. Behind with fewer such pixels than 1 in 200 of its
    area says nothing (a plain background: the blank check tells that case),
    and neither does a null image.
*/
bool showsWhatLayBehind (const juce::Image& capture, const juce::Image& behind, int tolerance = 6);
