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
