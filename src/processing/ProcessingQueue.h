#pragma once

#include "favorites/FavoritesDocument.h"
#include "plugins/PluginLoader.h"
#include "plugins/PresetInfo.h"
#include "processing/PluginWatchdog.h"
#include "processing/RunTiming.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Drives thumbnail generation: works through a list of favorites one at a
    time, loading each preset's plugin, showing its editor in a window of its
    own, letting it render for about two seconds (RunTiming.h), capturing the window and
    writing a 600 by 300 JPEG. When the list is done both favorites documents
    are saved.

    A state machine on the message thread, advanced by its timer, a delayed call
    between favorites and messages posted to the message loop; it never blocks
    while it waits. Each step in which a plugin's code runs for a favorite
    (loading, restoring its state, opening its editor, the capture, releasing
    it) is watched by a PluginWatchdog: a plugin that does not return within
    RunTiming::pluginResponseLimitSeconds ends the tool, and the next start
    excludes it. The render ticks between the steps are not watched.
*/
class ProcessingQueue final : public juce::Timer
{
public:
    /** The outcome of one favorite. */
    struct ProcessingResult
    {
        juce::String presetFile;
        juce::String presetName;
        juce::String thumbnailPath;
        bool success = false;
        juce::String errorMessage;
    };

    /** The window that shows a plugin's editor while it renders: a plain frame
        sized by the editor, with no title bar and no buttons.
    */
    class PluginEditorWindow final : public juce::DocumentWindow
    {
    public:
        PluginEditorWindow (const juce::String& title, juce::AudioProcessorEditor& editor);

        /** Where a window of the given size goes on a display's user area: 50
            pixels in from its top-left corner, unless it would cover any of the
            areas to keep clear there; then, in this order of choice, below, to
            the right of, above or to the left of the bounds of those areas, 10
            pixels away, the first place that covers none of them. Each place is
            moved only as far as it must to lie wholly inside the user area (along
            each axis on which the window fits there). Where no place is clear,
            the window goes 50 pixels in from the corner, moved in the same way.
        */
        static juce::Point<int> choosePosition (juce::Rectangle<int> userArea, juce::Point<int> windowSize,
                                                const juce::RectangleList<int>& areasToKeepClear);

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginEditorWindow)
    };

    ProcessingQueue();
    ~ProcessingQueue() override;

    /** Runs the plugin loader's start-up steps (cache, exclude list, crash
        marker). Call once the callbacks below are set, so their lines reach onLog.
    */
    void runStartupSteps();

    /** Starts a run over the list. Ignored while a run is in progress. Either
        document may be null.
    */
    void start (std::vector<FavoriteEntry> entriesToProcess, FavoritesDocument* fxDocumentToUse,
                FavoritesDocument* instrumentDocumentToUse);

    /** Ends a run at once: the timer stops, the editor window and the plugin are
        released. Nothing is saved and no callback is called.
    */
    void stop();

    bool isRunning() const
    {
        return running;
    }

    /** The file names of the favorites documents whose last save in this run
        failed (each failure also has an "ERROR: " log line with the path and
        reason); empty when every document was saved.
    */
    const juce::StringArray& getUnsavedDocuments() const
    {
        return unsavedDocuments;
    }

    // The callbacks are set by the owner and all called on the message thread.

    /** A favorite is about to be processed: current counts from 1. */
    std::function<void (int current, int total, const juce::String& presetName)> onProgress;

    /** The outcome of one favorite. */
    std::function<void (const ProcessingResult& result)> onResult;

    /** The run is complete and both documents were saved, or tried to be:
        getUnsavedDocuments() names those that could not be.
    */
    std::function<void (int succeeded, int failed)> onComplete;

    /** One log line: the queue's own at once, the plugin loader's posted in order. */
    std::function<void (const juce::String& line)> onLog;

    /** The screen areas (in desktop coordinates) that a plugin's editor window
        must leave uncovered where the screen has room for that, such as the
        owner's buttons and status lines; asked each time an editor window is
        placed (see PluginEditorWindow::choosePosition). Unset, or empty, the
        window goes 50 pixels in from the display's top-left corner.
    */
    std::function<juce::RectangleList<int>()> getAreasToKeepClear;

private:
    enum class State
    {
        Idle,
        LoadingPlugin,
        WaitingForEditor,
        Capturing
    };

    void processNext();
    void onPluginLoaded (bool success, const juce::String& error);
    void showEditor();
    void timerCallback() override;
    void captureAndSave();
    void finishCurrent (bool success, const juce::String& errorMessage, const juce::String& thumbnailPath);
    void closeEditorAndUnload();
    void saveDocument (FavoritesDocument& document);
    void log (const juce::String& line);
    void armWatchdog (const juce::String& step);

    // Declared first, so that it watches until the last of the queue is gone.
    PluginWatchdog watchdog{ std::chrono::seconds (RunTiming::pluginResponseLimitSeconds) };

    // The plugin of the current favorite as the watchdog names it: as the
    // preset names it until it is loaded, then as the loaded plugin describes itself.
    juce::String watchedPluginName, watchedPluginFile;

    std::vector<FavoriteEntry> entries;
    FavoritesDocument* fxDocument = nullptr;
    FavoritesDocument* instrumentDocument = nullptr;
    int currentIndex = 0;
    State state = State::Idle;
    bool running = false;
    int succeeded = 0;
    int failed = 0;
    juce::StringArray unsavedDocuments;
    PluginLoader pluginLoader;
    PresetInfo currentPreset;
    FavoriteEntry* currentEntry = nullptr;
    std::unique_ptr<PluginEditorWindow> editorWindow;
    juce::AudioProcessorEditor* editor = nullptr;
    int renderTicks = 0;

    // Every start and stop begins a new run; delayed calls and posted load
    // outcomes carry the run they belong to and do nothing in another one.
    int runId = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ProcessingQueue)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProcessingQueue)
};
