#pragma once

#include <juce_graphics/juce_graphics.h>

namespace testing_support
{
/** Where a control of the tool's main window lies in the window's client area,
    as the main component lays it out at the window's size: the first child
    with that name (a button's text). Empty when there is none.

    Black-box tests and the window driver click by this instead of typed
    coordinates, since the tool's windows tell no accessibility client where
    their controls are on Linux. Needs JUCE's GUI subsystem; the component it
    builds is gone before it returns, so none of its start-up steps run.
*/
juce::Rectangle<int> getMainWindowControlBounds (const juce::String& name);

/** The main component's own bounds: the main window's client area on a display
    at a scale of 1.
*/
juce::Rectangle<int> getMainWindowContentBounds();

/** The same for the "Excluded Plugins" window's controls. */
juce::Rectangle<int> getExcludedPluginsControlBounds (const juce::String& name);
} // namespace testing_support
