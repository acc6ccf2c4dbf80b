#pragma once

#include "processing/WorkerProtocol.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

/** One worker process of the tool, started when this object is made and ended
    at the latest when it is destroyed. It starts ready for a favorite and
    waits for its job (assign), so that it can be started ahead of it.

    The worker's standard output is read on a thread of this object's own;
    each report line reaches onReport on the message thread, in order, and
    after the last one onEnded is called once, when the worker has closed its
    output (it has ended, or is about to). Output that is not a report goes to
    this process's standard error as it is. Nothing is called after the object
    is destroyed.

    Created, used and destroyed on the message thread.
*/
class WorkerProcess final
{
public:
    using ReportCallback = std::function<void (const WorkerProtocol::Report& report)>;

    /** Starts getExecutable() as a worker for the host data folder, with a job
        file of its own in the temporary folder. When the start fails,
        hasStarted() is false and no callback is ever called.
    */
    WorkerProcess (const juce::File& hostDataFolder, int responseLimitSeconds, ReportCallback onReportToUse,
                   std::function<void()> onEndedToUse);

    /** Ends the worker at once if it still runs, and waits for it; its job
        file goes.
    */
    ~WorkerProcess();

    /** Hands the worker its favorite. False when the job file could not be written. */
    bool assign (const WorkerProtocol::Job& job);

    bool hasStarted() const noexcept
    {
        return started;
    }

    /** Ends the worker at once (by its process id); onEnded follows. */
    void kill();

    /** Waits up to the given time for the worker to end, then ends it. Called
        once its output has closed, so that no worker is left half-alive.
    */
    void waitForEnd (int milliseconds);

    /** The program started as a worker: this executable, unless overridden. */
    static juce::File getExecutable();

    /** While one exists, workers are started from the given executable. This is
        the test suite's way to have the tool's own executable do the work of
        a test program; the tool itself never moves it. Created and destroyed
        on the message thread; they do not nest.
    */
    class ScopedExecutableOverride final
    {
    public:
        explicit ScopedExecutableOverride (const juce::File& executable);
        ~ScopedExecutableOverride();

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScopedExecutableOverride)
    };

private:
    void readOutput();

    struct Receiver;

    const juce::File jobFile;
    juce::ChildProcess process;
    std::shared_ptr<Receiver> receiver;
    bool started = false;
    bool ended = false;
    std::thread reader;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WorkerProcess)
};
