// "Kivrel Test Helper": an effect that, whenever it is loaded, prints part of a
// line to its standard output and starts a helper process that inherits the
// host's standard output and error and keeps them open for five minutes, as
// licence checkers and crash reporters do. It writes the helper's process id
// to the file that $THUMBGEN_TEST_HELPER_PIDS names, one per line, when that
// variable is set. Its editor shows the VST2 test picture.

#include "Vst2Effect.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace
{
int startHelper()
{
#ifdef _WIN32
    // Inherits every inheritable handle of the host, its standard ones included.
    wchar_t command[] = L"cmd.exe /c ping -n 300 127.0.0.1";
    STARTUPINFOW startup{};
    startup.cb = sizeof (startup);
    PROCESS_INFORMATION process{};

    if (! CreateProcessW (nullptr, command, nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                          &process))
        return 0;

    CloseHandle (process.hThread);
    CloseHandle (process.hProcess);
    return (int) process.dwProcessId;
#else
    const auto pid = fork();

    if (pid == 0)
    {
        execl ("/bin/sleep", "sleep", "300", static_cast<char*> (nullptr));
        _exit (127);
    }

    return pid > 0 ? (int) pid : 0;
#endif
}
} // namespace

KIVREL_VST2_EXPORT AEffect* VSTPluginMain (audioMasterCallback host)
{
    std::fputs ("Kivrel Test Helper is checking its licence...", stdout);
    std::fflush (stdout);

    if (const auto helper = startHelper(); helper > 0)
        if (const auto* pidFile = std::getenv ("THUMBGEN_TEST_HELPER_PIDS"); pidFile != nullptr && *pidFile != 0)
            std::ofstream (pidFile, std::ios::app) << helper << "\n";

    kivrel_vst2::Vst2PluginInfo info;
    info.name = "Kivrel Test Helper";
    info.uniqueId = CCONST ('K', 't', 'H', 'p');
    info.editorPicture = &vst2_pictures::testVst2;
    return kivrel_vst2::Vst2Effect::createEffect (host, std::move (info));
}
