#include "WorkerProcess.h"

#include "WorkerPlatform.h"

#include <chrono>

namespace
{
juce::File& executableOverride()
{
    static juce::File file;
    return file;
}

// How long the reading thread waits when the report file has nothing new.
constexpr auto reportPollInterval = std::chrono::milliseconds (20);
} // namespace

/** Where the reading thread delivers: the callbacks, on the message thread,
    for as long as the WorkerProcess lives. Shared with the posted calls, which
    may run after it is gone.
*/
struct WorkerProcess::Receiver
{
    ReportCallback onReport;
    std::function<void()> onEnded;
    std::atomic<bool> alive{ true };
};

WorkerProcess::WorkerProcess (const juce::File& hostDataFolder, ReportCallback onReportToUse,
                              std::function<void()> onEndedToUse)
    : channelFolder (WorkerPlatform::makePrivateFolder())
    , receiver (std::make_shared<Receiver>())
{
    receiver->onReport = std::move (onReportToUse);
    receiver->onEnded = std::move (onEndedToUse);

    if (channelFolder == juce::File())
        return;

    WorkerProtocol::Launch launch;
    launch.hostDataFolder = hostDataFolder;
    launch.channelFolder = channelFolder;
    launch.mainProcessId = WorkerPlatform::getCurrentProcessId();

    auto commandLine = WorkerProtocol::makeCommandLine (launch);
    commandLine.insert (0, getExecutable().getFullPathName());

    // No stream wanted: what the worker and its plugin print goes nowhere, so
    // nothing waits for a reader and nothing of it is taken for a report.
    started = process.start (commandLine, 0);

    if (started)
        reader = std::thread ([this] { readReports(); });
}

WorkerProcess::~WorkerProcess()
{
    receiver->alive = false;

    if (started)
    {
        kill();

        {
            // Reaped here, so that no ended worker lingers as a zombie.
            const std::lock_guard<std::mutex> guard (processLock);
            process.waitForProcessToFinish (2000);
        }

        stopReading = true;
        reader.join();
    }

    channelFolder.deleteRecursively();
}

bool WorkerProcess::assign (const WorkerProtocol::Job& job)
{
    return started && WorkerProtocol::writeJobFile (job, WorkerProtocol::getJobFile (channelFolder));
}

bool WorkerProcess::place (juce::Point<int> topLeft)
{
    return started && WorkerProtocol::writePlaceFile (topLeft, WorkerProtocol::getPlaceFile (channelFolder));
}

void WorkerProcess::kill()
{
    if (! started)
        return;

    const std::lock_guard<std::mutex> guard (processLock);

    // Once the worker has ended and been reaped, its id may be another
    // process's: the reading thread has ended what it left behind.
    if (processEnded)
        return;

    if (const auto id = processId.load(); id > 0)
        WorkerPlatform::endProcessTree (id);

    process.kill();
}

bool WorkerProcess::isProcessRunning()
{
    const std::lock_guard<std::mutex> guard (processLock);

    if (! processEnded && ! process.isRunning())
        processEnded = true;

    return ! processEnded;
}

void WorkerProcess::readReports()
{
    const auto deliver = [target = receiver] (std::function<void (Receiver&)> call)
    {
        juce::MessageManager::callAsync (
            [target, call = std::move (call)]
            {
                if (target->alive)
                    call (*target);
            });
    };

    const auto reportFile = WorkerProtocol::getReportFile (channelFolder);
    std::unique_ptr<juce::FileInputStream> stream;
    std::string line;

    // Reads what has been appended since the last call; false when nothing was.
    const auto readNewReports = [&]
    {
        if (stream == nullptr)
        {
            if (! reportFile.existsAsFile())
                return false;

            stream = std::make_unique<juce::FileInputStream> (reportFile);

            if (! stream->openedOk())
            {
                stream.reset();
                return false;
            }
        }

        char buffer[4096];
        bool readAny = false;

        for (int count; (count = stream->read (buffer, (int) sizeof (buffer))) > 0;)
        {
            readAny = true;

            for (int i = 0; i < count; ++i)
            {
                if (buffer[i] != '\n')
                {
                    line += buffer[i];
                    continue;
                }

                const auto text = juce::String::fromUTF8 (line.data(), (int) line.size());
                line.clear();

                if (auto report = WorkerProtocol::decode (text))
                {
                    if (report->kind == WorkerProtocol::Report::Kind::started)
                        processId = report->text.getIntValue();

                    deliver (
                        [report = *report] (Receiver& r)
                        {
                            if (r.onReport)
                                r.onReport (report);
                        });
                }
            }
        }

        return readAny;
    };

    // The worker's end is seen from the process itself; the reports that it
    // wrote before it ended are all in the file by then.
    while (! stopReading)
    {
        if (readNewReports())
            continue;

        if (! isProcessRunning())
        {
            readNewReports();
            break;
        }

        std::this_thread::sleep_for (reportPollInterval);
    }

    // Whatever the worker started goes with it.
    if (const auto id = processId.load(); id > 0)
        WorkerPlatform::endProcessTree (id);

    deliver (
        [] (Receiver& r)
        {
            if (r.onEnded)
                r.onEnded();
        });
}

juce::File WorkerProcess::getExecutable()
{
    if (executableOverride() != juce::File())
        return executableOverride();

    return juce::File::getSpecialLocation (juce::File::currentExecutableFile);
}

WorkerProcess::ScopedExecutableOverride::ScopedExecutableOverride (const juce::File& executable)
{
    jassert (executableOverride() == juce::File());
    executableOverride() = executable;
}

WorkerProcess::ScopedExecutableOverride::~ScopedExecutableOverride()
{
    executableOverride() = juce::File();
}
