#include "WorkerProcess.h"

#include "WorkerPlatform.h"

#include <cstdio>

namespace
{
juce::File& executableOverride()
{
    static juce::File file;
    return file;
}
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

WorkerProcess::WorkerProcess (const juce::File& hostDataFolder, int responseLimitSeconds, ReportCallback onReportToUse,
                              std::function<void()> onEndedToUse)
    : jobFile (juce::File::createTempFile (".thumbnail-job"))
    , receiver (std::make_shared<Receiver>())
{
    receiver->onReport = std::move (onReportToUse);
    receiver->onEnded = std::move (onEndedToUse);

    WorkerProtocol::Launch launch;
    launch.hostDataFolder = hostDataFolder;
    launch.jobFile = jobFile;
    launch.responseLimitSeconds = responseLimitSeconds;
    launch.mainProcessId = WorkerPlatform::getCurrentProcessId();

    auto commandLine = WorkerProtocol::makeCommandLine (launch);
    commandLine.insert (0, getExecutable().getFullPathName());

    // Standard error joins the output, so that a worker that writes much there
    // never waits for a reader, and what it writes still reaches ours.
    started = process.start (commandLine, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr);

    if (started)
        reader = std::thread ([this] { readOutput(); });
}

WorkerProcess::~WorkerProcess()
{
    receiver->alive = false;

    if (started)
    {
        if (! ended)
            kill();

        // The output closes when the worker has ended, which ends the reader.
        reader.join();
        waitForEnd (1000);
    }

    jobFile.deleteFile();
}

bool WorkerProcess::assign (const WorkerProtocol::Job& job)
{
    return started && WorkerProtocol::writeJobFile (job, jobFile);
}

void WorkerProcess::kill()
{
    if (started && ! ended)
        process.kill();
}

void WorkerProcess::waitForEnd (int milliseconds)
{
    if (! started || ended)
        return;

    if (! process.waitForProcessToFinish (milliseconds))
    {
        process.kill();
        process.waitForProcessToFinish (milliseconds);
    }

    ended = true;
}

void WorkerProcess::readOutput()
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

    std::string line;

    // One byte at a time: JUCE's read waits until it has all it asked for.
    for (char c; process.readProcessOutput (&c, 1) == 1;)
    {
        if (c != '\n')
        {
            line += c;
            continue;
        }

        const auto text = juce::String::fromUTF8 (line.data(), (int) line.size());
        line.clear();

        if (auto report = WorkerProtocol::decode (text))
        {
            deliver (
                [report = *report] (Receiver& r)
                {
                    if (r.onReport)
                        r.onReport (report);
                });
        }
        else
        {
            const auto passed = (text + "\n").toStdString();
            std::fwrite (passed.data(), 1, passed.size(), stderr);
        }
    }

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
