#include "ProcessingQueue.h"

#include "ThumbnailFile.h"
#include "WorkerPlatform.h"
#include "host/HostDataFolder.h"

#include <utility>

namespace
{
using Report = WorkerProtocol::Report;

juce::String getPresetDisplayName (const juce::String& presetFile)
{
    return juce::File (presetFile).getFileNameWithoutExtension();
}

// How often the queue looks at its worker's watchdog.
constexpr int workerCheckIntervalMs = 250;
} // namespace

ProcessingQueue::ProcessingQueue (RunTiming::StepLimits stepLimitsToUse)
    : stepLimits (stepLimitsToUse)
{
}

ProcessingQueue::~ProcessingQueue()
{
    stop();
}

void ProcessingQueue::runStartupSteps()
{
    knownPlugins.load (HostDataFolder::getPluginCacheFile(), [this] (const juce::String& line) { log (line); });
    excludeList.load();
    excludeList.addCrashedPlugin(); // after the list is read, which would otherwise drop what this adds
}

juce::Result ProcessingQueue::saveDocument (FavoritesDocument& document, const juce::String& imagePath)
{
    const auto& file = document.getFile();

    if (const auto saved = document.saveRecordedImages(); saved.failed())
    {
        log ("ERROR: Could not save " + file.getFileName() + ": " + file.getFullPathName() + " - "
             + saved.getErrorMessage());
        unsavedDocuments.addIfNotAlreadyThere (file.getFileName());
    }
    else
    {
        unsavedDocuments.removeString (file.getFileName());
    }

    // An image that found no favorite is the given one's failure; any other
    // (recorded by an earlier favorite whose save failed) is told in the log.
    auto result = juce::Result::ok();

    for (const auto& lost : document.takeImagesNotRecorded())
    {
        if (imagePath.isNotEmpty() && lost.imagePath == imagePath)
            result = juce::Result::fail (lost.reason);
        else
            log ("ERROR: " + lost.reason);
    }

    return result;
}

void ProcessingQueue::log (const juce::String& line)
{
    if (onLog)
        onLog (line);
}

void ProcessingQueue::start (std::vector<FavoriteEntry> entriesToProcess, FavoritesDocument* fxDocumentToUse,
                             FavoritesDocument* instrumentDocumentToUse)
{
    if (isRunning())
        return;

    entries = std::move (entriesToProcess);
    fxDocument = fxDocumentToUse;
    instrumentDocument = instrumentDocumentToUse;
    currentIndex = 0;
    currentEntry = nullptr;
    succeeded = 0;
    failed = 0;
    unsavedDocuments.clear();
    thumbnailsGivenOut.clear();
    ++runId;

    if (entries.empty())
    {
        if (onComplete)
            onComplete (0, 0);

        return;
    }

    processNext();
}

void ProcessingQueue::stop()
{
    endWorker();
    phase = Phase::idle;
    ++runId;
}

void ProcessingQueue::endWorker()
{
    stopTimer();
    spareWorker = {};    // it has no job yet: nothing of it stays
    retiringWorker = {}; // it has said how its favorite went

    if (worker.process == nullptr)
        return;

    // Ended at once: whatever it was doing is dropped, and what an ended
    // worker leaves behind goes with it. Its plugin is not to blame.
    worker = {};
    HostDataFolder::getCrashMarkerFile().deleteFile();
    getPartialThumbnailFile (workerThumbnail).deleteFile();

    if (! workerThumbnailExisted)
        workerThumbnail.deleteFile(); // a thumbnail that no favorite records
}

void ProcessingQueue::complete()
{
    stop(); // leaves the counters as they are

    // Every image was saved as it was made; this last save changes nothing
    // then, and never drops what the host changed in the files meanwhile.
    for (auto* document : { fxDocument, instrumentDocument })
        if (document != nullptr && document->isLoaded()) // one never loaded has nothing to save
            saveDocument (*document);

    if (onComplete)
        onComplete (succeeded, failed);
}

void ProcessingQueue::processNext()
{
    if (currentIndex >= (int) entries.size())
    {
        complete();
        return;
    }

    phase = Phase::startingFavorite;
    currentEntry = &entries[(size_t) currentIndex];

    if (onProgress)
        onProgress (currentIndex + 1, (int) entries.size(), getPresetDisplayName (currentEntry->presetFile));

    currentPreset = readPresetFile (juce::File (currentEntry->presetFile));

    if (! currentPreset.isValid)
    {
        const auto reason =
            currentPreset.errorMessage.isNotEmpty() ? currentPreset.errorMessage : juce::String ("Unknown error");
        log ("ERROR: Could not load preset: " + currentEntry->presetFile + " - " + reason);
        finishCurrent (false, reason, {});
        return;
    }

    if (currentPreset.stateProblem.isNotEmpty())
        log ("WARNING: The saved state of preset " + currentPreset.presetName + " could not be decoded ("
             + currentPreset.stateProblem + "); the thumbnail shows the plugin's default state");

    const auto& pluginPath = currentPreset.pluginPath;
    const auto byName = currentPreset.resolveByName || currentPreset.isShellPlugin;
    const auto isAudioUnit = pluginPath.startsWith ("AudioUnit:");

    if (byName || isAudioUnit)
    {
        log (isAudioUnit ? "Loading AudioUnit: " + pluginPath
                         : "Looking up plugin by name: " + currentPreset.pluginName);
    }
    else if (pluginPath.isEmpty())
    {
        log ("ERROR: Preset has no plugin path: " + currentPreset.presetName);
        finishCurrent (false, "Preset has no plugin path", {});
        return;
    }
    else if (! pluginPath.containsChar (':') && ! pluginPath.startsWithChar ('/'))
    {
        log ("ERROR: Invalid plugin path: " + pluginPath);
        finishCurrent (false, "Invalid plugin path: " + pluginPath, {});
        return;
    }
    else if (! juce::File (pluginPath).exists())
    {
        log ("ERROR: Plugin not found: " + pluginPath);
        finishCurrent (false, "Plugin file not found: " + pluginPath, {});
        return;
    }

    // A plugin excluded earlier, in this run too, is refused here without a
    // worker; the worker refuses one it finds excluded only by resolution.
    for (const auto& entry : { pluginPath, byName ? currentPreset.pluginName : juce::String() })
    {
        if (entry.isNotEmpty() && excludeList.contains (entry))
        {
            log ("SKIPPED (excluded): " + entry);
            finishCurrent (false, "Plugin is in exclude list (previously crashed)", {});
            return;
        }
    }

    if (currentEntry->imagePath.isNotEmpty())
        startWorker (juce::File (currentEntry->imagePath), true);
    else
        startWorker (makeThumbnailFile (currentPreset.presetName,
                                        [this] (const juce::File& file) { return isThumbnailPathTaken (file); }),
                     false);
}

bool ProcessingQueue::isThumbnailPathTaken (const juce::File& file) const
{
    // Compared as files: without regard to case where the file system ignores it.
    if (thumbnailsGivenOut.contains (file))
        return true;

    for (const auto* document : { fxDocument, instrumentDocument })
        if (document != nullptr)
            for (const auto& path : document->getImagePaths())
                if (juce::File::isAbsolutePath (path) && juce::File (path) == file)
                    return true;

    return false;
}

ProcessingQueue::WorkerSlot ProcessingQueue::makeWorker()
{
    const auto number = ++lastWorkerNumber;

    // Only the current favorite's worker is heard; a spare that ends before it
    // is given a favorite is dropped.
    auto made = std::make_unique<WorkerProcess> (
        HostDataFolder::get(),
        [this, number] (const Report& report)
        {
            if (number == worker.number)
                handleReport (report);
        },
        [this, number]
        {
            if (number == worker.number)
                handleWorkerEnded();
            else if (number == spareWorker.number)
                spareWorker = {};
            else if (number == retiringWorker.number)
                retiringWorker = {};
        });

    if (! made->hasStarted())
        return {};

    return { std::move (made), number };
}

void ProcessingQueue::startWorker (const juce::File& thumbnailFile, bool regeneratesMissingImage)
{
    WorkerProtocol::Job job;
    job.presetFile = juce::File (currentEntry->presetFile);
    job.thumbnailFile = thumbnailFile;
    job.regeneratesMissingImage = regeneratesMissingImage;

    if (getAreasToKeepClear)
        job.keepClear = getAreasToKeepClear();

    workerState = std::make_unique<WorkerState> (stepLimits);
    workerState->pluginName = currentPreset.pluginName;
    workerState->pluginFile = currentPreset.pluginPath;
    workerThumbnail = thumbnailFile;
    workerThumbnailExisted = thumbnailFile.exists();
    thumbnailsGivenOut.add (thumbnailFile);

    WorkerPlatform::allowWorkersToComeToTheFront();

    worker = spareWorker.process != nullptr ? std::exchange (spareWorker, {}) : makeWorker();

    if (worker.process == nullptr || ! worker.process->assign (job))
    {
        worker = {};
        const auto executable = WorkerProcess::getExecutable().getFullPathName();
        log ("ERROR: Could not start the worker process: " + executable);
        finishCurrent (false, "Could not start the worker process: " + executable, {});
        return;
    }

    phase = Phase::waitingForResult;
    startTimer (workerCheckIntervalMs);

    // Watched from now on: a worker that never takes its job holds up the run too.
    workerState->watchdog.stepStarted (WorkerProtocol::Steps::takingTheJob);

    // The next favorite's worker starts while this one renders.
    if (currentIndex + 1 < (int) entries.size())
        spareWorker = makeWorker();
}

void ProcessingQueue::handleReport (const Report& report)
{
    switch (report.kind)
    {
        case Report::Kind::started:
            break;
        case Report::Kind::log:
            log (report.text);
            break;
        case Report::Kind::plugin:
            workerState->pluginName = report.text;
            workerState->pluginFile = report.file;
            break;
        case Report::Kind::step:
            workerState->watchdog.stepStarted (report.text);
            break;
        case Report::Kind::stepDone:
            workerState->watchdog.stepEnded();
            break;
        case Report::Kind::succeeded:
        case Report::Kind::failed:
            finishWithOutcome (report);
            break;
    }
}

void ProcessingQueue::finishWithOutcome (const Report& outcome)
{
    if (phase != Phase::waitingForResult || worker.process == nullptr)
        return;

    // The worker has released its plugin and now quits; it is not waited for.
    stopTimer();
    retiringWorker = std::exchange (worker, {});

    if (outcome.kind == Report::Kind::succeeded)
        finishCurrent (true, {}, outcome.text);
    else
        finishCurrent (false, outcome.text, {});
}

void ProcessingQueue::timerCallback()
{
    if (phase == Phase::pausing)
    {
        stopTimer();
        processNext();
        return;
    }

    if (phase != Phase::waitingForResult || worker.process == nullptr || workerState->hungStep.isNotEmpty())
        return;

    // A plugin that has stopped responding has its worker ended; the worker's
    // end then fails the favorite and excludes the plugin.
    if (const auto hungStep = workerState->watchdog.check())
    {
        workerState->hungStep = *hungStep;
        worker.process->kill();
    }
}

juce::String ProcessingQueue::excludeFailedPlugin (const juce::String& reason)
{
    // The crash marker names the file whose code ran; without one, the
    // plugin as the worker last named it.
    auto entry = excludeList.takeCrashMarkerEntry();

    if (entry.isEmpty())
        entry = workerState->pluginFile;

    if (entry.isNotEmpty())
        excludeList.add (entry, workerState->pluginName, reason);

    return entry;
}

void ProcessingQueue::handleWorkerEnded()
{
    if (phase != Phase::waitingForResult || worker.process == nullptr)
        return;

    stopTimer();

    // The process has ended, and so has everything it started.
    worker = {};

    const auto markerLeft = HostDataFolder::getCrashMarkerFile().existsAsFile();

    getPartialThumbnailFile (workerThumbnail).deleteFile();

    const auto hung = workerState->hungStep.isNotEmpty();

    if (workerState->hungStep == WorkerProtocol::Steps::takingTheJob && ! markerLeft)
    {
        // Stuck before any plugin's code ran: no plugin to blame.
        const auto reason = "The worker process did not take its job within "
                            + juce::String ((int) workerState->watchdog.getLimit (workerState->hungStep).count())
                            + " seconds";
        log ("ERROR: " + reason);
        finishCurrent (false, reason, {});
        return;
    }

    if (! hung && ! markerLeft)
    {
        // No plugin code was running: nothing to exclude.
        log ("ERROR: The worker process ended without a result");
        finishCurrent (false, "The worker process ended without a result", {});
        return;
    }

    const auto& runningStep = workerState->watchdog.getStep();
    const auto step = hung                        ? workerState->hungStep
                      : runningStep.isNotEmpty() ? runningStep
                                                  : juce::String ("running");
    const auto what = hung ? "did not respond for "
                                 + juce::String ((int) workerState->watchdog.getLimit (step).count()) + " seconds while "
                           : juce::String ("crashed while ");
    const auto file = excludeFailedPlugin (what + step);

    const auto reason = workerState->pluginName + " (" + file + ") " + what + step + "; added to the exclude list";
    log ("ERROR: " + reason);
    finishCurrent (false, reason, {});
}

void ProcessingQueue::finishCurrent (bool success, const juce::String& errorMessage, const juce::String& thumbnailPath)
{
    ProcessingResult result;
    result.presetFile = currentEntry != nullptr ? currentEntry->presetFile : juce::String();
    result.presetName = currentPreset.presetName;
    result.thumbnailPath = thumbnailPath;
    result.success = success;
    result.errorMessage = errorMessage;

    // The document is saved at once, so that a stop, a closed window or a
    // crash later in the run loses no thumbnail already made. A favorite that
    // the host removed or gave another image meanwhile gets nothing, and fails.
    for (auto* document : { fxDocument, instrumentDocument })
    {
        if (success && document != nullptr && currentEntry != nullptr && document->owns (*currentEntry))
        {
            auto recorded = document->recordImagePath (*currentEntry, thumbnailPath);

            if (recorded.wasOk())
                recorded = saveDocument (*document, thumbnailPath);

            if (recorded.failed())
            {
                result.success = false;
                result.errorMessage = recorded.getErrorMessage();
                result.thumbnailPath = {};
            }

            break;
        }
    }

    if (result.success)
    {
        ++succeeded;

        // It ran to the end: an earlier end of the tool while it ran was not its doing.
        if (workerState != nullptr && workerState->pluginFile.isNotEmpty())
            excludeList.clearSuspect (workerState->pluginFile);
    }
    else
    {
        ++failed;
    }

    const auto run = runId;

    if (onResult)
        onResult (result);

    if (runId != run)
        return; // stopped from the callback

    ++currentIndex;
    phase = Phase::pausing;

    // The next favorite starts from the timer: a call left pending when the
    // tool quits in the pause would outlive the queue.
    startTimer (RunTiming::delayBetweenFavoritesMs);
}
