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

/** Whether part of what the window shows is drawn where a copy of the screen
    cannot read it, so that the copy holds whatever the screen kept there
    instead: under Wine, a window inside it drawn with OpenGL (Wine shows
    such a window's frames on the display without passing them through the
    desktop that a copy reads). False on Linux and on Windows itself, where a
    copy of the screen holds OpenGL windows too.
*/
bool screenCopyMissesPartOf (juce::DocumentWindow* window);
