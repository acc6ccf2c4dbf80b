#include "ThumbnailWorker.h"

#include "PluginEditorWindow.h"
#include "RunTiming.h"
#include "ScreenCapture.h"
#include "ThumbnailFile.h"
#include "ThumbnailImage.h"

#include <cstdio>

using Report = WorkerProtocol::Report;

ThumbnailWorker::ThumbnailWorker (WorkerProtocol::Job jobToDo, ReportCallback reportToUse,
                                  std::function<void()> onFinishedToUse)
    : job (std::move (jobToDo))
    , report (std::move (reportToUse))
    , onFinished (std::move (onFinishedToUse))
    , watchdog (std::chrono::seconds (job.responseLimitSeconds), stdout,
                [] (const juce::String& line) {
                    return WorkerProtocol::encode ({ Report::Kind::hang, line, {} });
                })
{
    // The main process showed the start-up lines of the cache and the exclude
    // list when it started; a worker reads them quietly, then reports.
    pluginLoader.runStartupSteps();
    pluginLoader.logCallback = [this] (const juce::String& line) { log (line); };
}

ThumbnailWorker::~ThumbnailWorker()
{
    stopTimer();
    release();
}

void ThumbnailWorker::writeToStandardOutput (const Report& reportToWrite)
{
    // One write of the whole line, flushed at once: the main process reads
    // the lines as they come, and a crash right after loses none of them.
    const auto line = WorkerProtocol::encode (reportToWrite);
    std::fwrite (line.data(), 1, line.size(), stdout);
    std::fflush (stdout);
}

void ThumbnailWorker::log (const juce::String& line)
{
    report ({ Report::Kind::log, line, {} });
}

void ThumbnailWorker::beginStep (const juce::String& step)
{
    report ({ Report::Kind::step, step, {} });
    watchdog.arm (pluginName, pluginFile, step);
}

void ThumbnailWorker::endStep()
{
    watchdog.disarm();
    report ({ Report::Kind::stepDone, {}, {} });
}

void ThumbnailWorker::start()
{
    preset = readPresetFile (job.presetFile);

    if (! preset.isValid)
    {
        finish (false, preset.errorMessage.isNotEmpty() ? preset.errorMessage : juce::String ("Unknown error"));
        return;
    }

    load();
}

void ThumbnailWorker::load()
{
    const auto byName = preset.resolveByName || preset.isShellPlugin;

    pluginName = preset.pluginName;
    pluginFile = preset.pluginPath;
    report ({ Report::Kind::plugin, pluginName, pluginFile });

    // Resolving the plugin runs its code too (a scan of its file examines it).
    beginStep ("loading");

    bool loaded = false;
    juce::String error;
    pluginLoader.loadPlugin (preset.pluginPath, preset.pluginName, byName,
                             [&] (bool success, const juce::String& loadError)
                             {
                                 loaded = success;
                                 error = loadError;
                             });

    if (auto* instance = pluginLoader.pluginInstance.get())
    {
        // Still watched: the description may come from the plugin's code.
        const auto description = instance->getPluginDescription();
        pluginName = description.name;
        pluginFile = description.fileOrIdentifier;
        report ({ Report::Kind::plugin, pluginName, pluginFile });
    }

    endStep();

    if (! loaded)
    {
        finish (false, error);
        return;
    }

    if (auto* instance = pluginLoader.pluginInstance.get(); instance != nullptr && preset.stateData.getSize() > 0)
    {
        beginStep ("restoring its state");
        instance->setStateInformation (preset.stateData.getData(), (int) preset.stateData.getSize());
        endStep();
    }

    showEditor();
}

void ThumbnailWorker::showEditor()
{
    // From the editor's creation until its window is shown, the plugin's code runs.
    beginStep ("opening its editor");

    auto* instance = pluginLoader.pluginInstance.get();
    auto* newEditor = instance != nullptr ? instance->createEditorIfNeeded() : nullptr;

    if (pluginLoader.pluginEditor.get() != newEditor)
        pluginLoader.pluginEditor.reset (newEditor);

    editor = newEditor;

    if (editor == nullptr)
    {
        endStep();
        finish (false, "Plugin has no editor");
        return;
    }

    editorWindow = std::make_unique<ProcessingQueue::PluginEditorWindow> (preset.pluginName, *editor);
    editorWindow->showClearOf (job.keepClear);
    editor->setVisible (true);
    editor->repaint();
    endStep();

    // Not watched here (the main process gives the whole wait its limit), but
    // named, so that a crash while the editor paints says so.
    report ({ Report::Kind::step, "rendering its editor", {} });
    renderTicks = 0;
    startTimer (RunTiming::renderTickIntervalMs);
}

void ThumbnailWorker::timerCallback()
{
    ++renderTicks;

    if (editor != nullptr)
        editor->repaint();

    if (renderTicks >= RunTiming::renderTicks)
    {
        stopTimer();
        report ({ Report::Kind::stepDone, {}, {} });
        captureAndSave();
    }
}

void ThumbnailWorker::captureAndSave()
{
    if (editor == nullptr)
    {
        finish (false, "Editor not available");
        return;
    }

    beginStep ("being captured");
    const auto capture = captureWindowImage (editorWindow.get());
    endStep();

    if (capture.isNull() || capture.getWidth() == 0 || capture.getHeight() == 0)
    {
        finish (false, "Failed to capture screenshot");
        return;
    }

    log ("Captured screenshot: " + juce::String (capture.getWidth()) + "x" + juce::String (capture.getHeight()));

    // The plugin is done with: released before the file is written, so that
    // nothing after this is blamed on it.
    release();

    if (job.regeneratesMissingImage)
        log ("Regenerating missing thumbnail: " + job.thumbnailFile.getFileName());

    // Only a thumbnail that reached the disk whole is reported; a failed
    // write leaves no file behind.
    if (const auto written = writeThumbnailFile (makeThumbnailImage (capture), job.thumbnailFile); written.wasOk())
        finish (true, job.thumbnailFile.getFullPathName());
    else
        finish (false,
                "Failed to save thumbnail: " + job.thumbnailFile.getFullPathName() + " - " + written.getErrorMessage());
}

void ThumbnailWorker::release()
{
    const auto pluginCodeRuns = editorWindow != nullptr || pluginLoader.pluginInstance != nullptr;

    if (pluginCodeRuns)
        beginStep ("being released");

    editorWindow.reset();
    editor = nullptr;
    pluginLoader.unloadPlugin();

    if (pluginCodeRuns)
        endStep();
}

void ThumbnailWorker::finish (bool success, const juce::String& text)
{
    if (finished)
        return;

    finished = true;
    stopTimer();
    release();
    report ({ success ? Report::Kind::succeeded : Report::Kind::failed, text, {} });

    if (onFinished)
        onFinished();
}
