#pragma once

#include <juce_graphics/juce_graphics.h>

/** Whether a capture shows anything: an editor that has not painted yet
    (OpenGL editors often draw their first frames late) gives one colour.

    Looks at a grid of points over the image (at most 64 by 32), 4 pixels in
    from its edges, where the window's frame lies: the image is blank when, for
    the colour of one of the grid's corners or its centre, all but a hundredth
    of the points lie within the tolerance of it on each channel.
*/
bool isBlankCapture (const juce::Image& capture, int tolerance = 6);
