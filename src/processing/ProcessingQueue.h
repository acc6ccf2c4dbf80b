#pragma once

#include "favorites/FavoritesDocument.h"
#include "plugins/ExcludeList.h"
#include "plugins/PluginCache.h"
#include "plugins/PresetInfo.h"
#include "processing/PluginWatchdog.h"
#include "processing/ProcessingResult.h"
#include "processing/RunTiming.h"
#include "processing/WorkerProcess.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>

/** Drives thumbnail generation: works through a list of favorites one at a
    time and saves each thumbnail's path in its favorites document as soon as
    it is made.

    The plugin code never runs in this process. For each favorite the queue
    reads the preset, checks its plugin path and the exclude list, and starts a
    worker process (WorkerProcess, ThumbnailWorker; each started ahead, while
    the favorite before renders) that loads the plugin,
    shows its editor, lets it render for about two seconds (RunTiming.h),
    captures it and writes the thumbnail file. The worker's log lines reach
    onLog in order. When the worker crashes while the plugin's code runs, or a
    step of that code does not return within the response limit, the queue
    ends the worker, fails the favorite naming the plugin, its file and the
    step, adds the plugin to the exclude list (which skips the run's other
    favorites of that plugin) and goes on with the next favorite.

    A state machine on the message thread, advanced by the worker's reports
    and its timer (the pause between favorites, and the check for a silent
    worker); it never blocks while it waits.
*/
class ProcessingQueue final : public juce::Timer
{
public:
    /** The outcome of one favorite (ProcessingResult.h). */
    using ProcessingResult = ::ProcessingResult;

    /** stepLimits: how long each step of a plugin's code may take before its
        worker is taken to have hung (PluginWatchdog); tests shorten them.
    */
    explicit ProcessingQueue (RunTiming::StepLimits stepLimits = {});
    ~ProcessingQueue() override;

    /** Reads the plugin cache and the exclude list, and turns a crash marker
        left by an earlier run into an exclude-list entry. Call once the
        callbacks below are set, so their lines reach onLog.
    */
    void runStartupSteps();

    /** Starts a run over the list. Ignored while a run is in progress. Either
        document may be null.
    */
    void start (std::vector<FavoriteEntry> entriesToProcess, FavoritesDocument* fxDocumentToUse,
                FavoritesDocument* instrumentDocumentToUse);

    /** Ends a run at once: a running worker is ended (its plugin is not
        excluded, and neither its crash marker nor a partial image stays).
        Nothing is saved and no callback is called.
    */
    void stop();

    bool isRunning() const
    {
        return phase != Phase::idle;
    }

    /** The file names of the favorites documents whose last save in this run
        failed (each failure also has an "ERROR: " log line with the path and
        reason); empty when every document was saved.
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

    /** A favorite is about to be processed: current counts from 1. */
    std::function<void (int current, int total, const juce::String& presetName)> onProgress;

    /** The outcome of one favorite. */
    std::function<void (const ProcessingResult& result)> onResult;

    /** The run is complete and both documents were saved, or tried to be:
        getUnsavedDocuments() names those that could not be.
    */
    std::function<void (int succeeded, int failed)> onComplete;

    /** One log line: the queue's own and its workers', in the order written. */
    std::function<void (const juce::String& line)> onLog;

    /** The screen areas (in desktop coordinates) that a plugin's editor window
        must leave uncovered where the screen has room for that, such as the
        owner's buttons and status lines; asked as each worker starts (see
        PluginEditorWindow::choosePosition). Unset, or empty, the window goes
        50 pixels in from the display's top-left corner.
    */
    std::function<juce::RectangleList<int>()> getAreasToKeepClear;

private:
    /** Where a run stands. */
    enum class Phase
    {
        idle,             // no run
        startingFavorite, // the favorite at currentIndex is being checked and its worker started
        waitingForResult, // its worker is at work
        pausing           // between two favorites
    };

    /** What the current favorite's worker has said. */
    struct WorkerState
    {
        explicit WorkerState (RunTiming::StepLimits limits)
            : watchdog (limits)
        {
        }

        juce::String pluginName, pluginFile; // as far as the worker knew them
        juce::String hungStep;               // the step that did not return in time, or empty
        PluginWatchdog watchdog;             // knows the step that runs
    };

    /** A worker process and the number that its callbacks carry, so that they
        reach the queue only while the worker holds the same place.
    */
    struct WorkerSlot
    {
        std::unique_ptr<WorkerProcess> process;
        int number = 0;
    };

    void processNext();
    void startWorker (const juce::File& thumbnailFile, bool regeneratesMissingImage);
    WorkerSlot makeWorker();
    void handleReport (const WorkerProtocol::Report& report);
    void handleWorkerEnded();
    void finishWithOutcome (const WorkerProtocol::Report& outcome);
    void timerCallback() override;
    void endWorker();
    juce::String excludeFailedPlugin (const juce::String& reason);
    bool isThumbnailPathTaken (const juce::File& file) const;
    void finishCurrent (bool success, const juce::String& errorMessage, const juce::String& thumbnailPath);
    void complete();
    juce::Result saveDocument (FavoritesDocument& document, const juce::String& imagePath = {});
    void log (const juce::String& line);

    const RunTiming::StepLimits stepLimits;

    std::vector<FavoriteEntry> entries;
    FavoritesDocument* fxDocument = nullptr;
    FavoritesDocument* instrumentDocument = nullptr;
    int currentIndex = 0;
    Phase phase = Phase::idle;
    int succeeded = 0;
    int failed = 0;
    juce::StringArray unsavedDocuments;
    // Read at start-up, so that the log tells what the cache holds or why it
    // is not used; each worker reads it again to find its plugin.
    PluginCache knownPlugins;
    ExcludeList excludeList{ [this] (const juce::String& line) { log (line); } };
    PresetInfo currentPreset;
    FavoriteEntry* currentEntry = nullptr;

    // The current favorite's worker; the one started ahead for the next
    // favorite while this one renders, so that a worker's start costs the run
    // no time; and the one that has reported its favorite and is quitting.
    WorkerSlot worker, spareWorker, retiringWorker;
    int lastWorkerNumber = 0;
    std::unique_ptr<WorkerState> workerState;
    juce::File workerThumbnail; // the file the worker was asked to write
    bool workerThumbnailExisted = false;
    juce::Array<juce::File> thumbnailsGivenOut; // in this run, so that no two favorites share one

    // Every start and stop begins a new run, so that finishing a favorite
    // notices a run that its onResult stopped or restarted.
    int runId = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProcessingQueue)
};
