#include "WorkerPlatform.h"

#include <csignal>
#include <cstdlib>
#include <sys/prctl.h>
#include <unistd.h>

namespace
{
/** Forks the worker's keeper: a process of the worker's group that does
    nothing until the worker ends, however it ends (a kill of its main process
    ends it by the parent-death signal), and then ends the whole group. What
    the plugin started in the group therefore goes with the worker even when
    no main process is left to end it. Called while the worker has one thread,
    so the fork copies no lock that another thread holds.
*/
void startGroupKeeper()
{
    const auto worker = getpid();
    sigset_t workerEnded;
    sigemptyset (&workerEnded);
    sigaddset (&workerEnded, SIGTERM);

    if (fork() != 0)
        return; // The worker goes on; where no keeper could be made, without one.

    // Only system calls from here on. The signal is held back so that it is
    // waited for, not acted on; the parent check after setting it catches a
    // worker that ended before.
    sigprocmask (SIG_BLOCK, &workerEnded, nullptr);
    prctl (PR_SET_PDEATHSIG, SIGTERM);
    prctl (PR_SET_NAME, WorkerPlatform::keeperProcessName);
    close_range (3, ~0u, 0); // holds none of the worker's files or connections open

    if (getppid() == worker)
    {
        int received = 0;
        sigwait (&workerEnded, &received);
    }

    ::kill (0, SIGKILL); // the group, this keeper included
    _exit (EXIT_FAILURE);
}
} // namespace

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
    // The keeper ends its whole group, so it is made only for a group that
    // the worker leads (never the main process's).
    if (setpgid (0, 0) == 0)
        startGroupKeeper();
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
} // namespace WorkerPlatform
