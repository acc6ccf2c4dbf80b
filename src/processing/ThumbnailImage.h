#pragma once

#include <juce_graphics/juce_graphics.h>

/** Thumbnails are always this size, whatever the editor's size. */
constexpr int thumbnailWidth = 600;
constexpr int thumbnailHeight = 300;

/** Scales an image to fit 600 by 300 keeping its proportions, centred on a
    black RGB canvas of exactly that size. A null image gives a null image.
*/
juce::Image makeThumbnailImage (const juce::Image& image);
