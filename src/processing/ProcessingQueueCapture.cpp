/*
 * Shows the current plugin's editor in a window, then turns a copy of that part of the screen into
 * a thumbnail file. showEditor creates the editor, places its window clear of the owner's areas
 * and starts the timer for the rendering phase; captureAndSave takes the picture and writes it.
 * The watchdog is armed only around creating and showing the editor and around the capture. Each
 * failure, like success, is handed to finishCurrent.
 */
#include "ProcessingQueue.h"
#include "RunTiming.h"
#include "ScreenCapture.h"
#include "ThumbnailFile.h"
#include "ThumbnailImage.h"

ProcessingQueue::PluginEditorWindow::PluginEditorWindow (const juce::String& title, juce::AudioProcessorEditor& editor)
    : DocumentWindow (title, juce::Colours::black, 0, true)
{
    setTitleBarHeight (0);
    // The window only borrows the editor, which pluginLoader.pluginEditor holds, so destroying the
    // window leaves the editor alive. The true sizes the window to the editor, and that size goes
    // to choosePosition.
    setContentNonOwned (&editor, true);
    setUsingNativeTitleBar (false);
    setResizable (false, false);
    setWantsKeyboardFocus (false);
}

juce::Point<int> ProcessingQueue::PluginEditorWindow::choosePosition (juce::Rectangle<int> userArea,
                                                                      juce::Point<int> windowSize,
                                                                      const juce::RectangleList<int>& areasToKeepClear)
{
    constexpr int inset = 50, gap = 10;
    const auto usual = userArea.getTopLeft() + juce::Point<int> (inset, inset);
    const auto clear = areasToKeepClear.getBounds();

    // With a user area from 0 to 800 and a window 780 wide, x may run from 0 to 20, so the usual
    // 50 becomes 20. On an axis where the window is too large, jlimit would get an upper limit
    // below its lower one, so the position is left alone.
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

    // Reached when no candidate is clear. With a user area of 800x600, an area to keep clear of
    // 700x300 in its top-left corner and a 400x400 window, the place below starts at y 310, is
    // moved up to 200 and overlaps again; the others fail likewise, so the window goes to 50, 50.
    return fitted (usual);
}

void ProcessingQueue::showEditor()
{
    // From the editor's creation until its window is shown, the plugin's code runs.
    armWatchdog ("opening its editor");

    auto* instance = pluginLoader.pluginInstance.get();
    auto* newEditor = instance != nullptr ? instance->createEditorIfNeeded() : nullptr;

    // createEditorIfNeeded returns the existing editor when there is one. Resetting an owning
    // pointer to the object it already holds could delete that object, so only a different editor
    // is stored.
    if (pluginLoader.pluginEditor.get() != newEditor)
        pluginLoader.pluginEditor.reset (newEditor);

    editor = newEditor;

    if (editor == nullptr)
    {
        watchdog.disarm();
        finishCurrent (false, "Plugin has no editor", {});
        return;
    }

    editorWindow = std::make_unique<PluginEditorWindow> (currentPreset.pluginName, *editor);

    juce::Rectangle<int> userArea (0, 0, 800, 600);

    if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        userArea = display->userArea;

    const auto areasToKeepClear = getAreasToKeepClear ? getAreasToKeepClear() : juce::RectangleList<int>();
    editorWindow->setTopLeftPosition (PluginEditorWindow::choosePosition (
        userArea, { editorWindow->getWidth(), editorWindow->getHeight() }, areasToKeepClear));
    editorWindow->setVisible (true);
    // In front, so that the capture sees it, but without the keyboard focus:
    // Escape and the buttons of the main window stay with the user.
    editorWindow->toFront (false);
    editor->setVisible (true);
    editor->repaint();
    watchdog.disarm();

    state = State::WaitingForEditor;
    renderTicks = 0;
    startTimer (RunTiming::renderTickIntervalMs);
}

void ProcessingQueue::captureAndSave()
{
    state = State::Capturing;

    if (editor == nullptr)
    {
        finishCurrent (false, "Editor not available", {});
        return;
    }

    armWatchdog ("being captured");
    const auto capture = captureWindowImage (editorWindow.get());
    watchdog.disarm();

    // A null or empty image ends the favorite here, before it can reach makeThumbnailImage.
    if (capture.isNull() || capture.getWidth() == 0 || capture.getHeight() == 0)
    {
        finishCurrent (false, "Failed to capture screenshot", {});
        return;
    }

    log ("Captured screenshot: " + juce::String (capture.getWidth()) + "x" + juce::String (capture.getHeight()));

    const auto thumbnail = makeThumbnailImage (capture);
    juce::File target;

    // An entry that already names an image gets the new file at that same path, so its recorded
    // path stays valid.
    if (currentEntry != nullptr && currentEntry->imagePath.isNotEmpty())
    {
        target = juce::File (currentEntry->imagePath);
        log ("Regenerating missing thumbnail: " + target.getFileName());
    }
    else
    {
        target = makeThumbnailFile (currentPreset.presetName);
    }

    // Only a thumbnail that reached the disk whole is reported and recorded;
    // a failed write leaves no file behind.
    if (const auto written = writeThumbnailFile (thumbnail, target); written.wasOk())
        finishCurrent (true, {}, target.getFullPathName());
    else
        finishCurrent (false,
                       "Failed to save thumbnail: " + target.getFullPathName() + " - " + written.getErrorMessage(), {});
}
