#pragma once

#include "favorites/FavoriteEntry.h"
#include "plugins/ExcludeList.h"
#include "plugins/PresetInfo.h"
#include "processing/PluginWatchdog.h"
#include "processing/ProcessingResult.h"
#include "processing/RunTiming.h"
#include "processing/WorkerProcess.h"

#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <optional>

/** One favorite of a run, from the checks of its preset to its outcome. It
    owns its worker process, what that worker has said, the watchdog of the
    plugin's steps, and what it leaves behind: destroyed before its outcome, it
    ends the worker at once and removes its crash marker, a partial thumbnail
    and a thumbnail that no favorite records (its plugin is not excluded).

    The main process reads the preset to check the plugin's path and the
    exclude list; the worker loads the plugin, shows its editor where the job
    is given a place (Owner::jobWantsPlace), lets it render, captures it and
    writes the thumbnail. A worker that crashes while the plugin's code runs,
    or whose plugin does not return from a step within its limit, is ended and
    the plugin excluded; a worker that dies in its own code, or never takes its
    job, fails the favorite without blaming the plugin.

    Message thread only.
*/
class FavoriteJob final
{
public:
    /** What a job tells its run, on the message thread. */
    struct Owner
    {
        virtual ~Owner() = default;

        /** A log line of this favorite's, the worker's included. */
        virtual void jobLogged (FavoriteJob& job, const juce::String& line) = 0;

        /** The editor window, of getEditorSize(), waits for its place (givePlace). */
        virtual void jobWantsPlace (FavoriteJob& job) = 0;

        /** The outcome is known (getResult); the job does nothing more. */
        virtual void jobFinished (FavoriteJob& job) = 0;
    };

    /** workerPlace: which of the run's places side by side the job takes; its
        crash marker is that place's (HostDataFolder::getCrashMarkerFile (int)).
    */
    FavoriteJob (Owner& ownerToUse, const FavoriteEntry& entryToMake, ExcludeList& excludeListToUse,
                 RunTiming::StepLimits stepLimits, int workerPlace);
    ~FavoriteJob();

    /** Reads the preset and checks its plugin's path and the exclude list. A
        favorite that cannot be made finishes here, with the log line and the
        reason.
    */
    void check();

    /** Hands the favorite to a started worker (null when none could be
        started, which fails the favorite). thumbnailFile is where its
        thumbnail goes; regenerates: the favorite names it and it is missing.
        With placesItselfClearOf, the worker places its editor window itself,
        clear of those areas (PluginEditorWindow::choosePosition, where the
        first of several editors goes too); without, it asks for its place
        (Owner::jobWantsPlace).
    */
    void start (std::unique_ptr<WorkerProcess> worker, int workerNumber, const juce::File& thumbnailFile,
                bool regenerates, std::optional<juce::RectangleList<int>> placesItselfClearOf);

    /** Gives the editor window that waits its place on the screen. */
    void givePlace (juce::Point<int> topLeft);

    /** What the job's worker reports, and its end. */
    void handleReport (const WorkerProtocol::Report& report);
    void handleWorkerEnded();

    /** Called regularly: ends the worker of a plugin that stopped responding. */
    void checkResponse();

    /** After the outcome: the worker, which has released its plugin and quits. */
    std::unique_ptr<WorkerProcess> takeWorker()
    {
        return std::move (worker);
    }

    FavoriteEntry& getEntry() noexcept
    {
        return entry;
    }

    const PresetInfo& getPreset() const noexcept
    {
        return preset;
    }

    /** The plugin's file as far as it is known: the worker's word, else the preset's. */
    const juce::String& getPluginFile() const noexcept
    {
        return pluginFile;
    }

    int getWorkerNumber() const noexcept
    {
        return workerNumber;
    }

    /** The editor window's size, once it waits for its place. */
    juce::Point<int> getEditorSize() const noexcept
    {
        return editorSize;
    }

    int getWorkerPlace() const noexcept
    {
        return workerPlace;
    }

    /** True once the outcome is known. */
    bool isFinished() const noexcept
    {
        return result.has_value();
    }

    /** The outcome; the run may turn a success into a failure when it cannot
        be recorded.
    */
    ProcessingResult& getResult()
    {
        jassert (result.has_value());
        return *result;
    }

private:
    void finish (bool success, const juce::String& errorMessage, const juce::String& thumbnailPath = {});
    void fail (const juce::String& logLine, const juce::String& reason);
    juce::String excludePlugin (const juce::String& reason);
    void log (const juce::String& line);
    void endWorker();

    Owner& owner;
    FavoriteEntry entry;
    ExcludeList& excludeList;
    const int workerPlace;
    const juce::File crashMarker;

    PresetInfo preset;
    juce::String pluginName, pluginFile; // as far as the worker knew them
    std::unique_ptr<WorkerProcess> worker;
    int workerNumber = 0;
    PluginWatchdog watchdog;
    juce::String hungStep; // the step that did not return in time, or empty
    juce::Point<int> editorSize;
    juce::File thumbnail;  // the file the worker was asked to write
    bool thumbnailExisted = false;
    std::optional<ProcessingResult> result;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FavoriteJob)
};
