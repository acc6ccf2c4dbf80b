#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Puts one of the tool's own windows, at its size, centred on the top of a
    screen area (the main window's log, so that the buttons, the count, the
    status line and the progress bar stay free) and inside the display that
    holds that area.
*/
inline void placeChildWindow (juce::Component& window, juce::Rectangle<int> screenArea)
{
    auto bounds = window.getBounds().withPosition (screenArea.getCentreX() - window.getWidth() / 2, screenArea.getY());

    if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (screenArea))
        bounds = bounds.constrainedWithin (display->userArea);

    window.setBounds (bounds);
}
