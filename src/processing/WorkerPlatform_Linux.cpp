#include "WorkerPlatform.h"

#include <csignal>
#include <cstdlib>
#include <sys/prctl.h>
#include <unistd.h>

namespace WorkerPlatform
{
void endProcessNow (int exitCode)
{
    std::_Exit (exitCode);
}

int getCurrentProcessId()
{
    return (int) getpid();
}

void prepareWorkerProcess (int mainProcessId)
{
    // The kernel sends SIGKILL, which cannot be caught or delayed, when the
    // thread that started this process ends; the main process starts its
    // workers from its message thread, which lives as long as it does. If the
    // main process ended before this was set, the worker has been handed to
    // another parent and ends here.
    prctl (PR_SET_PDEATHSIG, SIGKILL);

    if ((int) getppid() != mainProcessId)
        _exit (EXIT_FAILURE);

    // A group of its own, so that the main process ends whatever a plugin
    // started (a licence checker, a crash reporter) together with the worker.
    setpgid (0, 0);
}

void endProcessTree (int processId)
{
    // The worker leads its group from its first moments; the group's id is
    // not given to another process while any member remains.
    if (processId > 1)
        ::kill (-processId, SIGKILL);
}

juce::File makePrivateFolder()
{
    // mkdtemp makes the folder with mode 0700.
    auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                       .getChildFile (".thumbnail-worker-XXXXXX")
                       .getFullPathName()
                       .toStdString();

    if (mkdtemp (pattern.data()) == nullptr)
        return {};

    return juce::File (juce::String (pattern));
}

void allowWorkersToComeToTheFront() {}

bool runsUnderWine()
{
    return false;
}

bool showsEditorsAgainOnceSettled()
{
    return false;
}
} // namespace WorkerPlatform
