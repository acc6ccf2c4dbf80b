#pragma once

#include "favorites/FavoritesDocument.h"
#include "plugins/ExcludeList.h"
#include "plugins/PluginCache.h"
#include "processing/ProcessingResult.h"
#include "processing/RunTiming.h"
#include "processing/ThumbnailRun.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** Thumbnail generation for the window: reads what the tool needs at
    start-up, and makes one run (ThumbnailRun) at a time over a list of
    favorites, each of which it records in its favorites document as soon as
    its thumbnail is made.

    The plugin code never runs in this process: each favorite is made by a
    worker process of its own (FavoriteJob), up to favoritesAtOnce side by
    side. When a worker crashes while the plugin's code runs, or a step of that
    code does not return within its limit, the favorite fails naming the plugin,
    its file and the step, and the plugin joins the exclude list (which skips
    the run's other favorites of it).

    Message thread only; every callback is called on it.
*/
class ProcessingQueue final : private ThumbnailRun::Listener
{
public:
    /** The outcome of one favorite (ProcessingResult.h). */
    using ProcessingResult = ::ProcessingResult;

    /** stepLimits: how long each step of a plugin's code may take before its
        worker is taken to have hung (PluginWatchdog); tests shorten them.
        favoritesAtOnce: how many favorites a run makes side by side at most.
    */
    explicit ProcessingQueue (RunTiming::StepLimits stepLimits = {}, int favoritesAtOnce = 1);
    ~ProcessingQueue() override;

    /** Reads the plugin cache and the exclude list, and turns crash markers
        left by an earlier run into suspects or exclude-list entries. Call once
        the callbacks below are set, so their lines reach onLog.
    */
    void runStartupSteps();

    /** Starts a run over the list. Ignored while a run is in progress. Either
        document may be null.
    */
    void start (std::vector<FavoriteEntry> entriesToProcess, FavoritesDocument* fxDocumentToUse,
                FavoritesDocument* instrumentDocumentToUse);

    /** Ends a run at once: every running worker is ended (its plugin is not
        excluded, and neither its crash marker nor a partial image stays).
        Nothing is saved and no callback is called.
    */
    void stop();

    bool isRunning() const
    {
        return run != nullptr;
    }

    /** The file names of the favorites documents whose last save in the last
        run failed (each failure also has an "ERROR: " log line with the path
        and reason); empty when every document was saved.
    */
    const juce::StringArray& getUnsavedDocuments() const
    {
        return unsavedDocuments;
    }

    /** The exclude list that runs consult and grow; the user may remove the
        tool's own entries from it between and during runs (a favorite not
        yet started then loads its plugin again).
    */
    ExcludeList& getExcludeList() noexcept
    {
        return excludeList;
    }

    // The callbacks are set by the owner and all called on the message thread.
    // A run tells its favorites in the list's order, each as a whole: the
    // favorite, its log lines, its outcome.

    /** A favorite is about to be told of: current counts from 1. */
    std::function<void (int current, int total, const juce::String& presetName)> onProgress;

    /** The outcome of one favorite. */
    std::function<void (const ProcessingResult& result)> onResult;

    /** The run is complete and both documents were saved, or tried to be:
        getUnsavedDocuments() names those that could not be.
    */
    std::function<void (int succeeded, int failed)> onComplete;

    /** One log line: the queue's own and its workers'. */
    std::function<void (const juce::String& line)> onLog;

    /** The screen areas (in desktop coordinates) that a plugin's editor window
        must leave uncovered where the screen has room for that, such as the
        owner's buttons and status lines; asked as each editor is placed (see
        EditorPlaces). Unset, or empty, the first editor goes 50 pixels in
        from the display's top-left corner.
    */
    std::function<juce::RectangleList<int>()> getAreasToKeepClear;

private:
    void favoriteStarted (int current, int total, const juce::String& presetName) override;
    void runLogged (const juce::String& line) override;
    void favoriteFinished (const ProcessingResult& result) override;
    void runCompleted (int succeeded, int failed, const juce::StringArray& unsaved) override;
    juce::RectangleList<int> areasToKeepClear() override;

    void log (const juce::String& line);

    const ThumbnailRun::Settings runSettings;
    juce::StringArray unsavedDocuments;

    // Read at start-up, so that the log tells what the cache holds or why it
    // is not used; each worker reads it again to find its plugin.
    PluginCache knownPlugins;
    ExcludeList excludeList{ [this] (const juce::String& line) { log (line); } };
    std::unique_ptr<ThumbnailRun> run;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProcessingQueue)
};
