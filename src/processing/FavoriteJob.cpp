#include "FavoriteJob.h"

#include "ThumbnailFile.h"
#include "host/HostDataFolder.h"

using Report = WorkerProtocol::Report;

FavoriteJob::FavoriteJob (Owner& ownerToUse, const FavoriteEntry& entryToMake, ExcludeList& excludeListToUse,
                          RunTiming::StepLimits stepLimits, int workerPlaceToUse)
    : owner (ownerToUse)
    , entry (entryToMake)
    , excludeList (excludeListToUse)
    , workerPlace (workerPlaceToUse)
    , crashMarker (HostDataFolder::getCrashMarkerFile (workerPlaceToUse))
    , watchdog (stepLimits)
{
}

FavoriteJob::~FavoriteJob()
{
    if (! isFinished())
        endWorker();
}

void FavoriteJob::endWorker()
{
    if (worker == nullptr)
        return;

    // Ended at once: whatever it was doing is dropped, and what an ended
    // worker leaves behind goes with it. Its plugin is not to blame.
    worker.reset();
    crashMarker.deleteFile();
    getPartialThumbnailFile (thumbnail).deleteFile();

    if (! thumbnailExisted)
        thumbnail.deleteFile(); // a thumbnail that no favorite records
}

void FavoriteJob::log (const juce::String& line)
{
    owner.jobLogged (*this, line);
}

void FavoriteJob::fail (const juce::String& logLine, const juce::String& reason)
{
    log (logLine);
    finish (false, reason);
}

void FavoriteJob::finish (bool success, const juce::String& errorMessage, const juce::String& thumbnailPath)
{
    if (isFinished())
        return;

    ProcessingResult outcome;
    outcome.presetFile = entry.presetFile;
    outcome.presetName = preset.presetName;
    outcome.thumbnailPath = thumbnailPath;
    outcome.success = success;
    outcome.errorMessage = errorMessage;
    result = outcome;

    owner.jobFinished (*this);
}

void FavoriteJob::check()
{
    preset = readPresetFile (juce::File (entry.presetFile));
    pluginName = preset.pluginName;
    pluginFile = preset.pluginPath;

    if (! preset.isValid)
    {
        const auto reason = preset.errorMessage.isNotEmpty() ? preset.errorMessage : juce::String ("Unknown error");
        fail ("ERROR: Could not load preset: " + entry.presetFile + " - " + reason, reason);
        return;
    }

    if (preset.stateProblem.isNotEmpty())
        log ("WARNING: The saved state of preset " + preset.presetName + " could not be decoded ("
             + preset.stateProblem + "); the thumbnail shows the plugin's default state");

    const auto& pluginPath = preset.pluginPath;
    const auto byName = preset.resolveByName || preset.isShellPlugin;
    const auto isAudioUnit = pluginPath.startsWith ("AudioUnit:");

    if (byName || isAudioUnit)
    {
        log (isAudioUnit ? "Loading AudioUnit: " + pluginPath : "Looking up plugin by name: " + preset.pluginName);
    }
    else if (pluginPath.isEmpty())
    {
        fail ("ERROR: Preset has no plugin path: " + preset.presetName, "Preset has no plugin path");
        return;
    }
    else if (! pluginPath.containsChar (':') && ! pluginPath.startsWithChar ('/'))
    {
        fail ("ERROR: Invalid plugin path: " + pluginPath, "Invalid plugin path: " + pluginPath);
        return;
    }
    else if (! juce::File (pluginPath).exists())
    {
        fail ("ERROR: Plugin not found: " + pluginPath, "Plugin file not found: " + pluginPath);
        return;
    }

    // A plugin excluded earlier, in this run too, is refused here without a
    // worker; the worker refuses one it finds excluded only by resolution.
    for (const auto& excluded : { pluginPath, byName ? preset.pluginName : juce::String() })
    {
        if (excluded.isNotEmpty() && excludeList.contains (excluded))
        {
            fail ("SKIPPED (excluded): " + excluded, "Plugin is in exclude list (previously crashed)");
            return;
        }
    }
}

void FavoriteJob::start (std::unique_ptr<WorkerProcess> workerToUse, int workerNumberToUse,
                         const juce::File& thumbnailFile, bool regenerates,
                         std::optional<juce::RectangleList<int>> placesItselfClearOf)
{
    jassert (! isFinished());

    worker = std::move (workerToUse);
    workerNumber = workerNumberToUse;
    thumbnail = thumbnailFile;
    thumbnailExisted = thumbnailFile.exists();

    WorkerProtocol::Job job;
    job.presetFile = juce::File (entry.presetFile);
    job.thumbnailFile = thumbnailFile;
    job.regeneratesMissingImage = regenerates;
    job.asksForPlace = ! placesItselfClearOf.has_value();
    job.keepClear = placesItselfClearOf.value_or (juce::RectangleList<int>());
    job.crashMarker = crashMarker;

    if (worker == nullptr || ! worker->assign (job))
    {
        worker.reset();
        const auto executable = WorkerProcess::getExecutable().getFullPathName();
        fail ("ERROR: Could not start the worker process: " + executable,
              "Could not start the worker process: " + executable);
        return;
    }

    // Watched from now on: a worker that never takes its job holds up the run too.
    watchdog.stepStarted (WorkerProtocol::Steps::takingTheJob);
}

void FavoriteJob::givePlace (juce::Point<int> topLeft)
{
    if (isFinished() || worker == nullptr)
        return;

    // The worker shows the window as soon as it sees its place: the plugin's
    // code runs again from here.
    watchdog.stepStarted (WorkerProtocol::Steps::openingEditor);

    if (! worker->place (topLeft))
    {
        endWorker();
        fail ("ERROR: Could not give the worker process its editor's place on the screen",
              "Could not give the worker process its editor's place on the screen");
    }
}

void FavoriteJob::handleReport (const Report& report)
{
    if (isFinished())
        return;

    switch (report.kind)
    {
        case Report::Kind::started:
            break;
        case Report::Kind::log:
            log (report.text);
            break;
        case Report::Kind::plugin:
            pluginName = report.text;
            pluginFile = report.file;
            break;
        case Report::Kind::step:
            watchdog.stepStarted (report.text);
            break;
        case Report::Kind::stepDone:
            watchdog.stepEnded();
            break;
        case Report::Kind::editorSize:
        {
            editorSize = WorkerProtocol::parsePlace (report.text).value_or (juce::Point<int>());
            owner.jobWantsPlace (*this);
            break;
        }
        case Report::Kind::succeeded:
            finish (true, {}, report.text);
            break;
        case Report::Kind::failed:
            finish (false, report.text);
            break;
    }
}

void FavoriteJob::checkResponse()
{
    if (isFinished() || worker == nullptr || hungStep.isNotEmpty())
        return;

    // A plugin that has stopped responding has its worker ended; the worker's
    // end then fails the favorite and excludes the plugin.
    if (const auto step = watchdog.check())
    {
        hungStep = *step;
        worker->kill();
    }
}

juce::String FavoriteJob::excludePlugin (const juce::String& reason)
{
    // The crash marker names the file whose code ran; without one, the
    // plugin as the worker last named it.
    auto excluded = excludeList.takeCrashMarkerEntry (crashMarker);

    if (excluded.isEmpty())
        excluded = pluginFile;

    if (excluded.isNotEmpty())
        excludeList.add (excluded, pluginName, reason);

    return excluded;
}

void FavoriteJob::handleWorkerEnded()
{
    if (isFinished() || worker == nullptr)
        return;

    // The process has ended, and so has everything it started.
    worker.reset();

    const auto markerLeft = crashMarker.existsAsFile();
    getPartialThumbnailFile (thumbnail).deleteFile();

    if (hungStep == WorkerProtocol::Steps::takingTheJob && ! markerLeft)
    {
        // Stuck before any plugin's code ran: no plugin to blame.
        const auto reason = "The worker process did not take its job within "
                            + juce::String ((int) watchdog.getLimit (hungStep).count()) + " seconds";
        fail ("ERROR: " + reason, reason);
        return;
    }

    const auto hung = hungStep.isNotEmpty();

    if (! hung && ! markerLeft)
    {
        // No plugin code was running: nothing to exclude.
        fail ("ERROR: The worker process ended without a result", "The worker process ended without a result");
        return;
    }

    const auto& runningStep = watchdog.getStep();
    const auto step = hung ? hungStep : runningStep.isNotEmpty() ? runningStep : juce::String ("running");
    const auto what = hung ? "did not respond for " + juce::String ((int) watchdog.getLimit (step).count())
                                 + " seconds while "
                           : juce::String ("crashed while ");
    const auto file = excludePlugin (what + step);

    const auto reason = pluginName + " (" + file + ") " + what + step + "; added to the exclude list";
    fail ("ERROR: " + reason, reason);
}
