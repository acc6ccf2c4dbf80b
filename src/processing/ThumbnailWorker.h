#pragma once

#include "plugins/PluginLoader.h"
#include "plugins/PresetInfo.h"
#include "processing/WorkerProtocol.h"

#include <juce_gui_basics/juce_gui_basics.h>

class PluginEditorWindow;

/** Makes one favorite's thumbnail inside a worker process: loads the plugin
    that the preset names, restores the preset's state, shows the editor in a
    PluginEditorWindow, lets it render for about two seconds
    (RunTiming.h), captures the window from the screen and writes the JPEG to
    the job's thumbnail file. The window is kept above other windows; just
    before and after the copy the worker makes sure that it is shown and that
    no other window lies over it, and that the copy is neither blank nor what
    the screen showed there before the window appeared, trying again within
    RunTiming's limits; otherwise the favorite fails with the reason.

    Everything it has to say goes to report, on the message thread: log lines,
    the plugin and each step in which the plugin's code runs (during the render
    wait again at every tick, which tells the main process that the plugin
    still lets the worker run), and last the outcome. onFinished is called
    once, after the outcome, when the plugin has been released. The main
    process watches the steps and ends a worker whose plugin stops responding
    (PluginWatchdog); the crash marker then stays.

    Message thread only. Destroying it ends the work: the window closes and the
    plugin is released.
*/
class ThumbnailWorker final : private juce::Timer
{
public:
    using ReportCallback = std::function<void (const WorkerProtocol::Report& report)>;

    /** Reads the plugin cache, ready for a job. */
    ThumbnailWorker (ReportCallback reportToUse, std::function<void()> onFinishedToUse);
    ~ThumbnailWorker() override;

    /** Starts the job; everything after this is reported through the
        callbacks. Called once.
    */
    void start (const WorkerProtocol::Job& jobToDo);

    /** Looks for the job file every few milliseconds and starts its job as
        soon as it is there (the file is deleted once read); a job file that
        does not describe a job fails at once. A job that asks for its
        editor's place waits for it in the same folder
        (WorkerProtocol::getPlaceFile).
    */
    void startWhenJobArrives (const juce::File& jobFileToWatch);

private:
    void load();
    void showEditor();
    void takeJobWhenItArrives();
    void showWhenPlaceArrives();
    void showInPlace();
    void startRendering();
    void timerCallback() override;
    void tryCapture();
    bool retryAfterCoverage (const juce::String& problem);
    void save (const juce::Image& capture);
    void finish (bool success, const juce::String& text);
    void release();

    void log (const juce::String& line);
    void beginStep (const juce::String& step);
    void endStep();

    /** What the timer waits for. */
    enum class Stage
    {
        job,       // the job file
        place,     // the place file
        rendering, // the end of the render time, then the capture
    };

    WorkerProtocol::Job job;
    juce::File jobFile; // where the job arrives, beside the place file
    Stage stage = Stage::job;
    std::optional<juce::Point<int>> givenPlace; // the editor window's place, when the main process gave it
    juce::Image screenBehindEditor;             // what the screen showed there before the window
    const ReportCallback report;
    const std::function<void()> onFinished;

    juce::String pluginName, pluginFile;

    PluginLoader pluginLoader;
    PresetInfo preset;
    std::unique_ptr<PluginEditorWindow> editorWindow;
    juce::AudioProcessorEditor* editor = nullptr;
    int renderTicks = 0;
    int coveredRetries = 0;
    bool finished = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThumbnailWorker)
};
