#include "PluginEditorWindow.h"

#include "WindowCoverage.h"

PluginEditorWindow::PluginEditorWindow (const juce::String& title, std::unique_ptr<juce::AudioProcessorEditor> editor)
    : DocumentWindow (title, juce::Colours::black, 0, false)
{
    jassert (editor != nullptr);
    setTitleBarHeight (0);
    setUsingNativeTitleBar (false);
    setResizable (false, false);
    setWantsKeyboardFocus (false);

    // Above other windows from the start: on Linux a window that is told so
    // later is made anew, and a VST2 host closes and opens its plugin's editor
    // again with it.
    setAlwaysOnTop (true);
    addToDesktop (getDesktopWindowStyleFlags());
    setContentOwned (editor.release(), true);
}

juce::AudioProcessorEditor& PluginEditorWindow::getEditor() const
{
    auto* editor = dynamic_cast<juce::AudioProcessorEditor*> (getContentComponent());
    jassert (editor != nullptr);
    return *editor;
}

bool PluginEditorWindow::shrinkToFit (juce::Point<int> room)
{
    const auto fits = [this, room] { return getWidth() <= room.x && getHeight() <= room.y; };

    if (fits())
        return true;

    auto& editor = getEditor();

    // The window's frame, if any, stays as it is.
    const juce::Point<int> roomForEditor (room.x - (getWidth() - editor.getWidth()),
                                          room.y - (getHeight() - editor.getHeight()));

    if (roomForEditor.x <= 0 || roomForEditor.y <= 0)
        return false;

    // Rounded down so that the scaled size stays within the room: an editor of 1000x800 with room
    // for 900x500 gives ratios 0.9 and 0.625, so 62 percent, about 620x496. The window was too
    // large on at least one axis, so the result is below 100.
    const auto percent = (int) std::floor (100.0 * juce::jmin ((double) roomForEditor.x / editor.getWidth(),
                                                                (double) roomForEditor.y / editor.getHeight()));

    if (percent > 0)
    {
        editor.setScaleFactor ((float) percent / 100.0f);

        if (fits())
            return true;

        // Scaling was not enough, so full scale returns before the resizing below, which starts
        // from the editor's width and height.
        editor.setScaleFactor (1.0f);
    }

    if (editor.isResizable())
        editor.setSize (juce::jmin (editor.getWidth(), roomForEditor.x), juce::jmin (editor.getHeight(), roomForEditor.y));

    // Measured again, since the editor's own limits may have refused the requested size.
    return fits();
}

juce::Point<int> PluginEditorWindow::choosePosition (juce::Rectangle<int> userArea,
                                                                      juce::Point<int> windowSize,
                                                                      const juce::RectangleList<int>& areasToKeepClear)
{
    constexpr int inset = 50;
    const auto usual = userArea.getTopLeft() + juce::Point<int> (inset, inset);
    const auto clear = areasToKeepClear.getBounds();

    const auto fitted = [&] (juce::Point<int> position)
    {
        // Moved only as far as it must to lie inside the user area, along
        // each axis on which it fits there at all.
        if (windowSize.x <= userArea.getWidth())
            position.x = juce::jlimit (userArea.getX(), userArea.getRight() - windowSize.x, position.x);

        if (windowSize.y <= userArea.getHeight())
            position.y = juce::jlimit (userArea.getY(), userArea.getBottom() - windowSize.y, position.y);

        return position;
    };

    const juce::Point<int> candidates[] = { usual,
                                            { usual.x, clear.getBottom() + gap },
                                            { clear.getRight() + gap, usual.y },
                                            { usual.x, clear.getY() - gap - windowSize.y },
                                            { clear.getX() - gap - windowSize.x, usual.y } };

    for (const auto& candidate : candidates)
    {
        const auto position = fitted (candidate);
        const juce::Rectangle<int> bounds (position.x, position.y, windowSize.x, windowSize.y);

        if (userArea.contains (bounds) && ! areasToKeepClear.intersectsRectangle (bounds))
            return position;
    }

    return fitted (usual);
}

juce::Rectangle<int> PluginEditorWindow::getScreenArea()
{
    if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return display->userArea;

    return { 0, 0, 800, 600 };
}

void PluginEditorWindow::showClearOf (const juce::RectangleList<int>& areasToKeepClear)
{
    showAt (choosePosition (getScreenArea(), { getWidth(), getHeight() }, areasToKeepClear));
}

void PluginEditorWindow::showAt (juce::Point<int> topLeft)
{
    setTopLeftPosition (topLeft);

    // Above other applications' windows (always-on-top from its making), so
    // that the capture sees it, but without the keyboard focus: the user's
    // work stays with the user.
    setVisible (true);
    WindowCoverage::raise (*this);
}

void PluginEditorWindow::redrawWhole()
{
    WindowCoverage::redrawWithChildWindows (*this);
}
