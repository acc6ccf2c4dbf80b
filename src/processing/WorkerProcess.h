#pragma once

#include "processing/WorkerProtocol.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

/** One worker process of the tool, started when this object is made and ended
    at the latest when it is destroyed. It starts ready for a favorite and
    waits for its job (assign), so that it can be started ahead of it.

    The worker and this object talk through a channel folder that only this
    user can write to (WorkerPlatform::makePrivateFolder): the job goes there,
    and the worker's reports come back in a file there, which a thread of this
    object's own reads as it grows. Each report reaches onReport on the message
    thread, in order; once the worker process itself has ended (whatever its
    output or the processes it started still do), the last reports are read and
    onEnded is called once, and every process the worker started is ended too.
    The worker's standard output and error go nowhere. Nothing is called after
    the object is destroyed.

    Created, used and destroyed on the message thread.
*/
class WorkerProcess final
{
public:
    using ReportCallback = std::function<void (const WorkerProtocol::Report& report)>;

    /** Starts getExecutable() as a worker for the host data folder. When the
        start fails, hasStarted() is false and no callback is ever called.
    */
    WorkerProcess (const juce::File& hostDataFolder, ReportCallback onReportToUse, std::function<void()> onEndedToUse);

    /** Ends the worker and what it started at once if it still runs, and
        waits for it; its channel folder goes.
    */
    ~WorkerProcess();

    /** Hands the worker its favorite. False when the job could not be written. */
    bool assign (const WorkerProtocol::Job& job);

    /** Gives the worker, which has asked for it (WorkerProtocol::Report::Kind::
        editorSize), its editor window's place. False when it could not be written.
    */
    bool place (juce::Point<int> topLeft);

    bool hasStarted() const noexcept
    {
        return started;
    }

    /** Ends the worker and every process it started, at once; onEnded follows. */
    void kill();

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
    void readReports();
    bool isProcessRunning();

    struct Receiver;

    const juce::File channelFolder;
    juce::ChildProcess process;
    std::mutex processLock; // the reading thread asks whether it runs, the message thread ends it
    bool processEnded = false; // it has ended and been reaped (guarded by processLock)
    std::atomic<int> processId{ 0 };
    std::atomic<bool> stopReading{ false };
    std::shared_ptr<Receiver> receiver;
    bool started = false;
    std::thread reader;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WorkerProcess)
};
