#include "WorkerPlatform.h"

#include <windows.h>

#include <thread>

namespace
{
LONG WINAPI endOnUnhandledException (EXCEPTION_POINTERS*)
{
    WorkerPlatform::endProcessNow (3);
}
} // namespace

namespace WorkerPlatform
{
void endProcessNow (int exitCode)
{
    // TerminateProcess, unlike ExitProcess, runs no DLL's detach code.
    TerminateProcess (GetCurrentProcess(), (UINT) exitCode);

    for (;;)
        Sleep (INFINITE);
}

int getCurrentProcessId()
{
    return (int) GetCurrentProcessId();
}

void prepareWorkerProcess (int mainProcessId)
{
    SetErrorMode (SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    SetUnhandledExceptionFilter (endOnUnhandledException);

    auto* mainProcess = OpenProcess (SYNCHRONIZE, FALSE, (DWORD) mainProcessId);

    if (mainProcess == nullptr)
        endProcessNow (1);

    // Waits for the main process to end, for as long as the worker lives.
    std::thread (
        [mainProcess]
        {
            WaitForSingleObject (mainProcess, INFINITE);
            endProcessNow (1);
        })
        .detach();
}

void allowWorkersToComeToTheFront()
{
    AllowSetForegroundWindow (ASFW_ANY);
}

bool showsEditorsAgainOnceSettled()
{
    return true;
}
} // namespace WorkerPlatform
