#pragma once

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <optional>

/** Where the editor windows of a run go on the screen, so that several can be
    shown side by side and none covers another or the areas to keep clear (the
    main window's controls).

    The first editor goes where PluginEditorWindow::choosePosition puts a lone
    one. Each further one goes in the first free place (top to bottom, then
    left to right) beside the editors already placed, PluginEditorWindow::gap
    pixels from each, clear of the areas to keep clear and wholly on the user
    area; where there is none, it waits (take gives nothing) until a place is released.
*/
class EditorPlaces final
{
public:
    /** The top-left corner of the holder's window of the given size, which
        holds that place until released; nothing while no place is free
        beside those taken. With none taken there is always a place, as
        choosePosition gives it.
    */
    std::optional<juce::Point<int>> take (int holder, juce::Point<int> windowSize, juce::Rectangle<int> userArea,
                                          const juce::RectangleList<int>& areasToKeepClear);

    /** The holder's place is free again; nothing happens when it holds none.
        Gives the place it held (empty when none).
    */
    juce::Rectangle<int> release (int holder);

    /** Every place taken, in desktop coordinates. */
    juce::RectangleList<int> getTaken() const;

private:
    std::map<int, juce::Rectangle<int>> taken;
};
