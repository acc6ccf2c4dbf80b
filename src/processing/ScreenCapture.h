#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Copies what the screen shows inside the window's whole on-screen rectangle,
    as an opaque RGB image of the window's size in physical pixels. Whatever
    covers the window is copied too; parts outside the screen come out black.
    Returns a null image when the window is null, has no native window, has an
    empty rectangle or the screen cannot be read.

    One implementation per platform (ScreenCapture_Linux.cpp, ScreenCapture_Windows.cpp).
    Message thread only.
*/
juce::Image captureWindowImage (juce::DocumentWindow* window);

/** Copies what the screen shows inside a rectangle of desktop coordinates
    (JUCE's logical pixels), as captureWindowImage copies a window's: in
    physical pixels, black outside the screen; a null image when the screen
    cannot be read. Used to see what lies where a window is about to appear.
*/
juce::Image captureScreenArea (juce::Rectangle<int> area);
