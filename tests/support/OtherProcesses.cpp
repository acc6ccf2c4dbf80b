#include "support/OtherProcesses.h"

#include "processing/WorkerProtocol.h"

#if JUCE_WINDOWS
#include <windows.h>

#include <tlhelp32.h>
#else
#include "support/X11Windows.h"

#include <fstream>
#include <string>
#endif

namespace testing_support
{
bool isWindowShown (const juce::String& title)
{
#if JUCE_WINDOWS
    const auto window = FindWindowW (nullptr, title.toWideCharPointer());
    return window != nullptr && IsWindowVisible (window);
#else
    return ! X11Windows().findWindowsByTitle (title).empty();
#endif
}

int countWorkerProcesses()
{
    int count = 0;

#if JUCE_WINDOWS
    // The tests run in their own executables, so every process of the tool's
    // executable that a test did not start as its main window is a worker;
    // the tests that count them start none.
    const auto snapshot = CreateToolhelp32Snapshot (TH32CS_SNAPPROCESS, 0);

    if (snapshot == INVALID_HANDLE_VALUE)
        return -1;

    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof (entry);

    for (auto found = Process32FirstW (snapshot, &entry); found; found = Process32NextW (snapshot, &entry))
        if (juce::String (entry.szExeFile).equalsIgnoreCase ("FavoriteThumbnailGenerator.exe"))
            ++count;

    CloseHandle (snapshot);
#else
    // Every process's arguments, NUL-separated; a worker's first is the token.
    // (The files of /proc tell no size, so JUCE would read none of them.)
    for (const auto& folder : juce::File ("/proc").findChildFiles (juce::File::findDirectories, false))
    {
        if (! folder.getFileName().containsOnly ("0123456789"))
            continue;

        std::ifstream stream (folder.getChildFile ("cmdline").getFullPathName().toStdString(), std::ios::binary);
        std::string program, firstArgument;

        if (std::getline (stream, program, '\0') && std::getline (stream, firstArgument, '\0')
            && firstArgument == WorkerProtocol::commandLineToken)
            ++count;
    }
#endif

    return count;
}
} // namespace testing_support
