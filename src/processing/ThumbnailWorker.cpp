#include "ThumbnailWorker.h"

#include "CaptureCheck.h"
#include "PluginEditorWindow.h"
#include "RunTiming.h"
#include "ScreenCapture.h"
#include "ThumbnailFile.h"
#include "ThumbnailImage.h"
#include "WindowCoverage.h"

using Report = WorkerProtocol::Report;

namespace
{
// How often a worker that waits for its job looks for it.
constexpr int jobPollIntervalMs = 10;
} // namespace

ThumbnailWorker::ThumbnailWorker (ReportCallback reportToUse, std::function<void()> onFinishedToUse)
    : report (std::move (reportToUse))
    , onFinished (std::move (onFinishedToUse))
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

void ThumbnailWorker::log (const juce::String& line)
{
    report ({ Report::Kind::log, line, {} });
}

void ThumbnailWorker::beginStep (const juce::String& step)
{
    report ({ Report::Kind::step, step, {} });
}

void ThumbnailWorker::endStep()
{
    report ({ Report::Kind::stepDone, {}, {} });
}

void ThumbnailWorker::start (const WorkerProtocol::Job& jobToDo)
{
    job = jobToDo;

    if (job.crashMarker != juce::File())
        pluginLoader.setCrashMarkerFile (job.crashMarker);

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
    beginStep (WorkerProtocol::Steps::loading);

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
        beginStep (WorkerProtocol::Steps::restoringState);
        instance->setStateInformation (preset.stateData.getData(), (int) preset.stateData.getSize());
        endStep();
    }

    showEditor();
}

void ThumbnailWorker::showEditor()
{
    // From the editor's creation until its window is shown, the plugin's code runs.
    beginStep (WorkerProtocol::Steps::openingEditor);

    auto* instance = pluginLoader.pluginInstance.get();
    std::unique_ptr<juce::AudioProcessorEditor> newEditor (instance != nullptr ? instance->createEditorIfNeeded()
                                                                                : nullptr);

    if (newEditor == nullptr)
    {
        endStep();
        finish (false, "Plugin has no editor");
        return;
    }

    editor = newEditor.get();
    editorWindow = std::make_unique<PluginEditorWindow> (preset.pluginName, std::move (newEditor));

    // The copy of the screen can only hold the whole editor if the screen does.
    const auto screen = PluginEditorWindow::getScreenArea();
    const auto describeSize = [this]
    { return juce::String (editorWindow->getWidth()) + " x " + juce::String (editorWindow->getHeight()); };
    const auto fullSize = describeSize();

    if (! editorWindow->shrinkToFit ({ screen.getWidth(), screen.getHeight() }))
    {
        endStep();
        finish (false, "the editor (" + fullSize + ") does not fit on the screen (" + juce::String (screen.getWidth())
                           + " x " + juce::String (screen.getHeight()) + ")");
        return;
    }

    if (describeSize() != fullSize)
        log ("The editor (" + fullSize + ") is shown at " + describeSize() + " to fit on the screen");

    if (job.asksForPlace)
    {
        // The main process places it clear of every other editor of the run;
        // until then no step of the plugin's code is watched.
        endStep();
        report ({ Report::Kind::editorSize,
                  juce::String (editorWindow->getWidth()) + " " + juce::String (editorWindow->getHeight()),
                  {} });
        stage = Stage::place;
        startTimer (jobPollIntervalMs);
        return;
    }

    showInPlace();
    endStep();
    startRendering();
}

void ThumbnailWorker::showInPlace()
{
    const auto topLeft = givenPlace.value_or (PluginEditorWindow::choosePosition (
        PluginEditorWindow::getScreenArea(), { editorWindow->getWidth(), editorWindow->getHeight() }, job.keepClear));

    // What the screen shows there now, which a capture must not be.
    screenBehindEditor =
        captureScreenArea ({ topLeft.x, topLeft.y, editorWindow->getWidth(), editorWindow->getHeight() });
    editorWindow->showAt (topLeft);

    editor->setVisible (true);
    editor->repaint();
}

void ThumbnailWorker::startRendering()
{
    // Told again at every tick: a plugin that stops the message thread while
    // its editor renders stops these reports.
    beginStep (WorkerProtocol::Steps::rendering);
    stage = Stage::rendering;
    renderTicks = 0;
    startTimer (RunTiming::renderTickIntervalMs);
}

void ThumbnailWorker::startWhenJobArrives (const juce::File& jobFileToWatch)
{
    jobFile = jobFileToWatch;
    stage = Stage::job;
    startTimer (jobPollIntervalMs);
}

void ThumbnailWorker::takeJobWhenItArrives()
{
    if (! jobFile.existsAsFile())
        return;

    stopTimer();
    const auto text = jobFile.loadFileAsString();
    jobFile.deleteFile();

    if (const auto arrived = WorkerProtocol::parseJob (text))
        start (*arrived);
    else
        finish (false, "The worker's job is not valid");
}

void ThumbnailWorker::showWhenPlaceArrives()
{
    const auto placeFile = WorkerProtocol::getPlaceFile (jobFile.getParentDirectory());

    if (! placeFile.existsAsFile())
        return;

    stopTimer();
    givenPlace = WorkerProtocol::parsePlace (placeFile.loadFileAsString());
    placeFile.deleteFile();

    if (! givenPlace)
    {
        finish (false, "The worker's place on the screen is not valid");
        return;
    }

    beginStep (WorkerProtocol::Steps::openingEditor);
    showInPlace();
    endStep();
    startRendering();
}

void ThumbnailWorker::timerCallback()
{
    switch (stage)
    {
        case Stage::job:
            takeJobWhenItArrives();
            return;
        case Stage::place:
            showWhenPlaceArrives();
            return;
        case Stage::rendering:
            break;
    }

    ++renderTicks;
    beginStep (WorkerProtocol::Steps::rendering);

    if (renderTicks == RunTiming::editorSettleTicks)
        editorWindow->redrawWhole();

    if (editor != nullptr)
        editor->repaint();

    const auto isCaptureTick = [] (int tick)
    {
        const auto ticksBeyond = tick - RunTiming::renderTicks;
        return ticksBeyond >= 0 && ticksBeyond % RunTiming::captureRetryTicks == 0;
    };

    // Raised a tick before each capture (a covered one is raised so before it
    // is looked at again), so that the window system has restacked it by
    // then: under Wine's virtual desktop, a window that takes the focus (the
    // main window, once another editor that a plugin gave the focus has gone)
    // comes up over the editor on the screen while Windows' own stacking,
    // which the covered check reads, still has the editor on top.
    if (isCaptureTick (renderTicks + 1))
        WindowCoverage::raise (*editorWindow);

    if (isCaptureTick (renderTicks))
        tryCapture();
}

bool ThumbnailWorker::retryAfterCoverage (const juce::String& problem)
{
    // A covered editor is looked at again a few times (raised before each
    // capture), one that left the screen is put back first; then the
    // favorite fails (its plugin is not to blame).
    if (++coveredRetries * RunTiming::captureRetryTicks * RunTiming::renderTickIntervalMs
        <= RunTiming::coveredRetryLimitMs)
    {
        // Put back in its place where it left it.
        if (! PluginEditorWindow::getScreenArea().contains (editorWindow->getScreenBounds()))
        {
            if (givenPlace)
                editorWindow->showAt (*givenPlace);
            else
                editorWindow->showClearOf (job.keepClear);
        }

        return true;
    }

    finish (false, problem);
    return false;
}

void ThumbnailWorker::tryCapture()
{
    if (editor == nullptr || editorWindow == nullptr)
    {
        finish (false, "Editor not available");
        return;
    }

    const auto coverageProblem = [this]() -> std::optional<juce::String>
    {
        const auto state = WindowCoverage::inspect (*editorWindow);

        if (! state.shown)
            return juce::String ("the editor window was not shown on the screen");

        // A copy of a window that reaches past the screen's edge holds black
        // where the screen ends.
        if (! PluginEditorWindow::getScreenArea().contains (editorWindow->getScreenBounds()))
            return juce::String ("the editor window was not wholly on the screen");

        if (const auto coverer = WindowCoverage::findCoverer (state.bounds, state.above))
            return "the editor window was covered by " + *coverer;

        return std::nullopt;
    };

    if (const auto problem = coverageProblem())
    {
        retryAfterCoverage (*problem);
        return;
    }

    // No wait helps there: whatever the copy holds is not the editor's picture.
    if (screenCopyMissesPartOf (editorWindow.get()))
    {
        finish (false, "the editor's picture did not reach the screen (under Wine, a copy of the screen cannot "
                       "read an editor drawn with OpenGL)");
        return;
    }

    beginStep (WorkerProtocol::Steps::beingCaptured);
    const auto capture = captureWindowImage (editorWindow.get());
    endStep();

    // Whatever came over the window during the copy is in the copy.
    if (const auto problem = coverageProblem())
    {
        retryAfterCoverage (*problem);
        return;
    }

    if (capture.isNull() || capture.getWidth() == 0 || capture.getHeight() == 0)
    {
        finish (false, "Failed to capture screenshot");
        return;
    }

    const auto blank = isBlankCapture (capture);

    if (blank || showsWhatLayBehind (capture, screenBehindEditor))
    {
        // Kept rendering: editors drawn with OpenGL often show their first
        // frames late.
        const auto shownSeconds = renderTicks * RunTiming::renderTickIntervalMs / 1000;

        if (renderTicks
            < RunTiming::renderTicks + RunTiming::blankRetryLimitSeconds * 1000 / RunTiming::renderTickIntervalMs)
            return;

        finish (false, blank ? "the editor showed nothing for " + juce::String (shownSeconds) + " seconds"
                             : juce::String ("the editor's picture did not reach the screen"));
        return;
    }

    stopTimer();
    report ({ Report::Kind::stepDone, {}, {} });
    save (capture);
}

void ThumbnailWorker::save (const juce::Image& capture)
{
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
        beginStep (WorkerProtocol::Steps::beingReleased);

    // The window takes the editor with it, before the instance goes.
    editor = nullptr;
    editorWindow.reset();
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
