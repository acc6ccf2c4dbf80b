#pragma once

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

/** Called in a worker before any plugin code runs. A crash ends the worker at
    once, without a dialog for anyone to answer, and the worker ends, without
    running any destructor (its crash marker stays), as soon as the process
    with the given id (its main process) has ended, whatever ended it.
*/
void prepareWorkerProcess (int mainProcessId);

/** Called in the main process before it starts a worker: lets the worker's
    editor window come to the front although the worker is another process.
*/
void allowWorkersToComeToTheFront();

/** Whether a worker shows its editor window a second time shortly after the
    first (RunTiming::editorSettleTicks). On Windows a VST3 plugin is told the
    display's scale only once the editor's window is on the screen, and then
    resizes its own window inside it; parts of the picture it drew at the
    first scale can stay on the screen until the window is shown anew.
*/
bool showsEditorsAgainOnceSettled();
} // namespace WorkerPlatform
