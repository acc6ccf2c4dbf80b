#pragma once

#include <juce_core/juce_core.h>

/** What the main process and its worker processes need of the operating
    system, one file per platform.
*/
namespace WorkerPlatform
{
/** This process's id, as a worker is told it. */
int getCurrentProcessId();

/** Ends this process at once with the exit code: no destructor, no exit
    handler and no library's detach code runs (any of them could wait forever
    inside a plugin that hung).
*/
[[noreturn]] void endProcessNow (int exitCode);

/** Called first thing in a worker, before the framework or any plugin code
    runs. The worker ends, without running any destructor (its crash marker
    stays), as soon as the process with the given id (its main process) has
    ended, whatever ended it; if that process is no longer its parent, it ends
    at once. A crash ends it without a dialog for anyone to answer. Every
    process that the plugin's code starts goes with the worker: on Linux the
    worker leads a process group of its own (endProcessTree), which a keeper
    process of the group ends when the worker ends; on Windows it lies in a
    job object that ends its processes when the worker ends.
*/
void prepareWorkerProcess (int mainProcessId);

/** The name that a Linux worker's keeper process goes by (its command line
    is the worker's).
*/
inline constexpr const char* keeperProcessName = "worker-keeper";

/** Ends a worker (the main process calls it, with the id the worker
    reported), and every process it started that is still in its group, at
    once (Linux); on Windows it ends the worker, whose job object then ends the
    rest. Harmless once they have ended; the caller still holds the worker's
    juce::ChildProcess, so that its id is not given to another process.
*/
void endProcessTree (int processId);

/** A new, empty folder that only this user can write to, for what the main
    process and one worker hand each other; the caller deletes it. An
    invalid File when none could be made.
*/
juce::File makePrivateFolder();

/** Called in the main process before it starts a worker: lets the worker's
    editor window come to the front although the worker is another process.
*/
void allowWorkersToComeToTheFront();

/** Whether the tool runs under Wine rather than on Windows itself; false on
    Linux.
*/
bool runsUnderWine();
} // namespace WorkerPlatform
