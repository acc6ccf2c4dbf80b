#include "ProcessingQueue.h"

namespace
{
juce::String getPresetDisplayName (const juce::String& presetFile)
{
    return juce::File (presetFile).getFileNameWithoutExtension();
}
} // namespace

ProcessingQueue::ProcessingQueue()
{
    // Called by the loader on the message thread while it works; the line is
    // posted so that it reaches onLog after that work has returned to the loop.
    pluginLoader.logCallback = [this] (const juce::String& line)
    {
        if (! onLog)
            return;

        juce::MessageManager::callAsync (
            [weakThis = juce::WeakReference<ProcessingQueue> (this), line]
            {
                if (weakThis != nullptr && weakThis->onLog)
                    weakThis->onLog (line);
            });
    };
}

ProcessingQueue::~ProcessingQueue()
{
    stop();
}

void ProcessingQueue::runStartupSteps()
{
    pluginLoader.runStartupSteps();
}

void ProcessingQueue::saveDocument (FavoritesDocument& document)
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
}

void ProcessingQueue::log (const juce::String& line)
{
    if (onLog)
        onLog (line);
}

void ProcessingQueue::armWatchdog (const juce::String& step)
{
    watchdog.arm (watchedPluginName, watchedPluginFile, step);
}

void ProcessingQueue::start (std::vector<FavoriteEntry> entriesToProcess, FavoritesDocument* fxDocumentToUse,
                             FavoritesDocument* instrumentDocumentToUse)
{
    if (running)
        return;

    entries = std::move (entriesToProcess);
    fxDocument = fxDocumentToUse;
    instrumentDocument = instrumentDocumentToUse;
    currentIndex = 0;
    currentEntry = nullptr;
    state = State::Idle;
    succeeded = 0;
    failed = 0;
    unsavedDocuments.clear();
    running = true;
    ++runId;

    if (entries.empty())
    {
        running = false;

        if (onComplete)
            onComplete (0, 0);

        return;
    }

    processNext();
}

void ProcessingQueue::stop()
{
    stopTimer();
    closeEditorAndUnload();
    running = false;
    state = State::Idle;
    ++runId;
}

void ProcessingQueue::closeEditorAndUnload()
{
    const auto pluginCodeRuns = editorWindow != nullptr || pluginLoader.pluginInstance != nullptr;

    if (pluginCodeRuns)
        armWatchdog ("being released");

    editorWindow.reset();
    editor = nullptr;
    pluginLoader.unloadPlugin();

    if (pluginCodeRuns)
        watchdog.disarm();
}

void ProcessingQueue::processNext()
{
    if (currentIndex >= (int) entries.size())
    {
        stop(); // leaves the counters as they are

        // Every image was saved as it was made; this last save changes nothing
        // then, and never drops what the host changed in the files meanwhile.
        for (auto* document : { fxDocument, instrumentDocument })
            if (document != nullptr && document->isLoaded()) // one never loaded has nothing to save
                saveDocument (*document);

        if (onComplete)
            onComplete (succeeded, failed);

        return;
    }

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

    state = State::LoadingPlugin;
    watchedPluginName = currentPreset.pluginName;
    watchedPluginFile = pluginPath;

    // Resolving the plugin runs its code too (a scan of its file examines it).
    armWatchdog ("loading");

    // The loader calls this once, inside loadPlugin; the outcome is handled
    // later, from the message loop, and only by the run that asked for it.
    pluginLoader.loadPlugin (
        pluginPath, currentPreset.pluginName, byName,
        [weakThis = juce::WeakReference<ProcessingQueue> (this), run = runId] (bool success, const juce::String& error)
        {
            juce::MessageManager::callAsync (
                [weakThis, run, success, error]
                {
                    if (weakThis != nullptr && weakThis->runId == run)
                        weakThis->onPluginLoaded (success, error);
                });
        });

    if (auto* instance = pluginLoader.pluginInstance.get())
    {
        // Still watched: the description may come from the plugin's code.
        const auto description = instance->getPluginDescription();
        watchedPluginName = description.name;
        watchedPluginFile = description.fileOrIdentifier;
    }

    watchdog.disarm();
}

void ProcessingQueue::onPluginLoaded (bool success, const juce::String& error)
{
    if (! running)
        return;

    if (! success)
    {
        finishCurrent (false, error, {});
        return;
    }

    auto* instance = pluginLoader.pluginInstance.get();

    if (currentPreset.stateData.getSize() > 0 && instance != nullptr)
    {
        armWatchdog ("restoring its state");
        instance->setStateInformation (currentPreset.stateData.getData(), (int) currentPreset.stateData.getSize());
        watchdog.disarm();
    }

    showEditor();
}

void ProcessingQueue::timerCallback()
{
    if (state != State::WaitingForEditor)
        return;

    ++renderTicks;

    if (editor != nullptr)
        editor->repaint();

    if (renderTicks >= RunTiming::renderTicks)
    {
        stopTimer();
        captureAndSave();
    }
}

void ProcessingQueue::finishCurrent (bool success, const juce::String& errorMessage, const juce::String& thumbnailPath)
{
    closeEditorAndUnload();

    ProcessingResult result;
    result.presetFile = currentEntry != nullptr ? currentEntry->presetFile : juce::String();
    result.presetName = currentPreset.presetName;
    result.thumbnailPath = thumbnailPath;
    result.success = success;
    result.errorMessage = errorMessage;

    if (success)
    {
        ++succeeded;

        // The document is saved at once, so that a stop, a closed window or a
        // crash later in the run loses no thumbnail already made.
        for (auto* document : { fxDocument, instrumentDocument })
        {
            if (document != nullptr && currentEntry != nullptr && document->owns (*currentEntry))
            {
                document->recordImagePath (*currentEntry, thumbnailPath);
                saveDocument (*document);
                break;
            }
        }
    }
    else
    {
        ++failed;
    }

    if (onResult)
        onResult (result);

    ++currentIndex;
    state = State::Idle;

    juce::Timer::callAfterDelay (RunTiming::delayBetweenFavoritesMs,
                                 [weakThis = juce::WeakReference<ProcessingQueue> (this), run = runId]
                                 {
                                     if (weakThis != nullptr && weakThis->running && weakThis->runId == run)
                                         weakThis->processNext();
                                 });
}
