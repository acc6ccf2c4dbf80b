#include "WorkerPlatform.h"

#include <windows.h>

#include <thread>

namespace
{
LONG WINAPI endOnUnhandledException (EXCEPTION_POINTERS*)
{
    WorkerPlatform::endProcessNow (3);
}

/** Puts this process into a job object that ends every process in it once
    its last handle closes: the handle is this process's own, so the processes
    that a plugin starts end when the worker ends, however it ends.
*/
void joinJobThatEndsWithThisProcess()
{
    auto* job = CreateJobObjectW (nullptr, nullptr);

    if (job == nullptr)
        return;

    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;

    if (! SetInformationJobObject (job, JobObjectExtendedLimitInformation, &limits, sizeof (limits))
        || ! AssignProcessToJobObject (job, GetCurrentProcess()))
        CloseHandle (job);

    // Otherwise the handle stays open for as long as the process lives.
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

    joinJobThatEndsWithThisProcess();

    // Waits for the main process to end, for as long as the worker lives.
    std::thread (
        [mainProcess]
        {
            WaitForSingleObject (mainProcess, INFINITE);
            endProcessNow (1);
        })
        .detach();
}

void endProcessTree (int processId)
{
    // The worker's job object ends the processes it started when it ends.
    if (auto* process = OpenProcess (PROCESS_TERMINATE, FALSE, (DWORD) processId))
    {
        TerminateProcess (process, 1);
        CloseHandle (process);
    }
}

juce::File makePrivateFolder()
{
    // The temporary folder on Windows is the user's own (in the user's
    // profile), which other users cannot write to.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile (".thumbnail-worker", {}, false);
    return folder.createDirectory().wasOk() ? folder : juce::File();
}

void allowWorkersToComeToTheFront()
{
    AllowSetForegroundWindow (ASFW_ANY);
}

bool runsUnderWine()
{
    const auto ntdll = GetModuleHandleW (L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress (ntdll, "wine_get_version") != nullptr;
}
} // namespace WorkerPlatform
