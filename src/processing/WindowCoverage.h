#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <vector>

/** What the window system shows above and within a window: the thumbnail is
    a copy of the screen, so it shows the editor only while no other window
    lies over the editor's window and while what the screen holds there is
    what the editor draws now.

    One implementation per platform (WindowCoverage_Linux.cpp,
    WindowCoverage_Windows.cpp). Message thread only.
*/
namespace WindowCoverage
{
/** A top-level window stacked above ours. */
struct WindowAbove
{
    juce::String name;           // its title, or its class where it has none
    juce::Rectangle<int> bounds; // on the screen, frame included
    bool visible = true;         // shown (on Windows: not minimised, not cloaked)
};

/** What the window system says of a window at this moment. */
struct State
{
    bool shown = false;             // mapped and visible on the screen
    juce::Rectangle<int> bounds;    // its rectangle on the screen, frame included
    std::vector<WindowAbove> above; // the top-level windows above it, lowest first
};

/** The name of the first visible window above that overlaps the bounds (a
    window that merely touches an edge does not), or nothing.
*/
std::optional<juce::String> findCoverer (juce::Rectangle<int> bounds, const std::vector<WindowAbove>& above);

/** The window's own state and the top-level windows stacked above it (menus
    and tooltips included). On Windows, the window found at a few points of
    its rectangle is added when it is not the window itself, as a cross-check
    of the z-order.
*/
State inspect (juce::Component& window);

/** Raises the window above every other window, as far as the window system
    lets a program do that.
*/
void raise (juce::Component& window);

/** Has the window and every window inside it, a plugin's own child windows
    included, draw itself anew at once, without hiding or closing anything: a
    plugin that resized itself inside the window may have left parts of an
    earlier picture on the screen (under Wine, a VST3 editor that takes the
    display's scale once it is shown). On Linux it repaints the window's own
    content; the plugin's windows draw what the X server asks of them.
*/
void redrawWithChildWindows (juce::Component& window);
} // namespace WindowCoverage
