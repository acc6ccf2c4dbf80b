// What the tool costs while it waits for the user: nothing should run then.
#include <juce_core/juce_core.h>

#if JUCE_LINUX
#include "ProductInfo.h"
#include "support/MessageLoop.h"
#include "support/Sandbox.h"
#include "support/X11Windows.h"

#include <benchmark/benchmark.h>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
/** What all threads of a process have used so far: their CPU time in seconds
    (the scheduler's count, in nanoseconds) and how often they went to sleep
    and were woken (voluntary context switches). Negative when unreadable.
*/
struct ThreadTotals
{
    double cpuSeconds = -1.0;
    juce::int64 wakeUps = -1;
};

ThreadTotals readThreadTotals (pid_t pid)
{
    ThreadTotals totals{ 0.0, 0 };
    const auto tasks =
        juce::File ("/proc/" + juce::String (pid) + "/task").findChildFiles (juce::File::findDirectories, false, "*");

    if (tasks.isEmpty())
        return {};

    for (const auto& task : tasks)
    {
        const auto schedstat = task.getChildFile ("schedstat").loadFileAsString();
        totals.cpuSeconds += (double) schedstat.upToFirstOccurrenceOf (" ", false, false).getLargeIntValue() / 1.0e9;

        for (const auto& line : juce::StringArray::fromLines (task.getChildFile ("status").loadFileAsString()))
            if (line.startsWith ("voluntary_ctxt_switches:"))
                totals.wakeUps += line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();
    }

    return totals;
}

/** The tool's own executable, started as a user starts it, in a sandbox home
    folder; killed when this goes.
*/
class RunningTool final
{
public:
    RunningTool()
    {
        char* arguments[] = { const_cast<char*> (THUMBGEN_WORKER_PATH), nullptr };

        if (posix_spawn (&pid, THUMBGEN_WORKER_PATH, nullptr, nullptr, arguments, environ) != 0)
            pid = 0;
    }

    ~RunningTool()
    {
        if (pid > 0)
        {
            kill (pid, SIGKILL);
            waitpid (pid, nullptr, 0);
        }
    }

    pid_t pid = 0;

    JUCE_DECLARE_NON_COPYABLE (RunningTool)
};

/** The CPU time that the tool's process uses over 20 s while its main window
    waits for the user, before any scan, with an empty host data folder; and
    how often its threads wake up meanwhile.
*/
void IdleMainWindow (benchmark::State& state)
{
    constexpr double idleSeconds = 20.0;
    testing_support::Sandbox sandbox;
    testing_support::X11Windows x11;
    ThreadTotals used;

    for (auto _ : state)
    {
        RunningTool tool;
        testing_support::SettledWindowTracker tracker (x11, THUMBGEN_PRODUCT_NAME, 1100, 600);

        if (tool.pid <= 0 || ! testing_support::pumpUntil ([&] { return tracker.isSettled(); }, 20000))
        {
            state.SkipWithError ("the tool's main window did not show");
            return;
        }

        // The start-up steps run just after the window shows.
        testing_support::pumpUntil ([] { return false; }, 2000);

        const auto before = readThreadTotals (tool.pid);
        testing_support::pumpUntil ([] { return false; }, (int) (idleSeconds * 1000.0));
        const auto after = readThreadTotals (tool.pid);

        if (before.wakeUps < 0 || after.wakeUps < 0)
        {
            state.SkipWithError ("the tool's threads could not be read");
            return;
        }

        used = { after.cpuSeconds - before.cpuSeconds, after.wakeUps - before.wakeUps };
        state.SetIterationTime (used.cpuSeconds);
    }

    state.counters["per mille of a core"] = used.cpuSeconds * 1000.0 / idleSeconds;
    state.counters["wake-ups per s"] = (double) used.wakeUps / idleSeconds;
}
} // namespace

BENCHMARK (IdleMainWindow)->UseManualTime()->Iterations (1)->Unit (benchmark::kMillisecond);
#endif
