#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The window that shows a plugin's editor while it renders: a plain frame
    sized by the editor, with no title bar and no buttons. It owns the editor,
    which goes with it, so it must go before the plugin instance does. It
    lives in the worker process that makes the favorite's thumbnail.
*/
class PluginEditorWindow final : public juce::DocumentWindow
{
public:
    PluginEditorWindow (const juce::String& title, std::unique_ptr<juce::AudioProcessorEditor> editor);

    /** The editor the window shows. */
    juce::AudioProcessorEditor& getEditor() const;

    /** Makes a window larger than the given room fit into it where its editor
        lets it: the editor is scaled down by a whole percentage (the plugin is
        told the scale: a VST3 editor's content scale, a JUCE editor's scale
        factor), or, where that does not make it fit and the editor is
        resizable, made as small as the room within the editor's own limits.
        Returns whether the window fits now.
    */
    bool shrinkToFit (juce::Point<int> room);

    /** Where a window of the given size goes on a display's user area: 50
        pixels in from its top-left corner, unless it would cover any of the
        areas to keep clear there; then, in this order of choice, below, to
        the right of, above or to the left of the bounds of those areas, gap
        pixels away, the first place that covers none of them. Each place is
        moved only as far as it must to lie wholly inside the user area (along
        each axis on which the window fits there). Where no place is clear,
        the window goes 50 pixels in from the corner, moved in the same way.
    */
    static juce::Point<int> choosePosition (juce::Rectangle<int> userArea, juce::Point<int> windowSize,
                                            const juce::RectangleList<int>& areasToKeepClear);

    /** How far the window keeps from the areas to keep clear and from the
        other editor windows of a run: further than its drop shadow reaches
        past its frame (on Windows, windows of their own that reach 12 pixels
        out), so that no editor's shadow lies over another editor's picture.
    */
    static constexpr int gap = 16;

    /** The primary display's work area, where the window goes. */
    static juce::Rectangle<int> getScreenArea();

    /** Places the window in getScreenArea() by choosePosition and shows it
        as showAt does.
    */
    void showClearOf (const juce::RectangleList<int>& areasToKeepClear);

    /** Puts the window's top-left corner at the given place on the desktop
        and shows it above other windows, without taking the keyboard focus.
    */
    void showAt (juce::Point<int> topLeft);

    /** Has the window and everything inside it draw itself anew, so that the
        screen holds only what it draws from now on
        (WindowCoverage::redrawWithChildWindows). Nothing is hidden or closed:
        a VST2 editor, for one, is closed by its host while it is hidden.
    */
    void redrawWhole();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginEditorWindow)
};
