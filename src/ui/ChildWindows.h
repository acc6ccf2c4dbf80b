#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** What the tool's own windows beside the main window (the excluded plugins,
    a run's results) share: where they open and how they close.
*/
namespace ChildWindows
{
/** Puts the window on the desktop if it is not there yet (made off the desktop,
    so that setting it up does not make its native window anew), at its size,
    centred on the top of the screen area (the main window's log, so that the
    buttons, the count, the status line and the progress bar stay free) and
    inside the display that holds that area; then shows it in front with the
    keyboard focus in its content.
*/
inline void showOver (juce::DocumentWindow& window, juce::Rectangle<int> screenArea)
{
    if (! window.isOnDesktop())
        window.addToDesktop();

    auto bounds = window.getBounds().withPosition (screenArea.getCentreX() - window.getWidth() / 2, screenArea.getY());

    if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (screenArea))
        bounds = bounds.constrainedWithin (display->userArea);

    window.setBounds (bounds);
    window.setVisible (true);
    window.toFront (true);

    if (auto* content = window.getContentComponent())
        content->grabKeyboardFocus();
}

/** For a window's content: Escape closes the window as its close button does.
    Returns whether the key was Escape.
*/
inline bool closeOnEscape (juce::Component& content, const juce::KeyPress& key)
{
    if (key != juce::KeyPress::escapeKey)
        return false;

    if (auto* window = dynamic_cast<juce::DocumentWindow*> (content.getTopLevelComponent()))
        window->closeButtonPressed();

    return true;
}
} // namespace ChildWindows
