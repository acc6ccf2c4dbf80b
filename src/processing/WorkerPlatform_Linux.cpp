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
    // The kernel sends SIGKILL when the parent ends. The main process starts
    // the worker itself, so the worker's parent is the main process; if it
    // ended before this was set, the worker has been handed to another parent.
    prctl (PR_SET_PDEATHSIG, SIGKILL);

    if ((int) getppid() != mainProcessId)
        _exit (EXIT_FAILURE);
}

void allowWorkersToComeToTheFront() {}

bool showsEditorsAgainOnceSettled()
{
    return false;
}
} // namespace WorkerPlatform
