#include "PluginWatchdog.h"
#include "WorkerPlatform.h"

#include <cstdio>
#include <cstdlib>

namespace
{
juce::String describeHang (const juce::String& pluginName, const juce::String& pluginFile, const juce::String& step,
                           std::chrono::seconds limit)
{
    const auto name = pluginName.isNotEmpty() ? pluginName : juce::String ("A plugin");
    const auto file = pluginFile.isNotEmpty() ? pluginFile : juce::String ("file not known yet");

    return "ERROR: " + name + " (" + file + ") did not respond for " + juce::String ((int) limit.count())
           + " seconds while " + step + "; ending so that the next start excludes it";
}
} // namespace

PluginWatchdog::PluginWatchdog (std::chrono::seconds limitToUse, std::FILE* outputToUse, LineFormat formatToUse)
    : limit (limitToUse)
    , output (outputToUse)
    , format (std::move (formatToUse))
{
    thread = std::thread ([this] { watch(); });
}

PluginWatchdog::~PluginWatchdog()
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        quitting = true;
        armed = false;
    }

    changed.notify_one();
    thread.join();
}

void PluginWatchdog::arm (const juce::String& pluginName, const juce::String& pluginFile, const juce::String& step)
{
    // Made here, so that the thread has nothing to build when it fires.
    const auto description = describeHang (pluginName, pluginFile, step, limit);
    auto line = format ? format (description) : (description + "\n").toStdString();

    {
        const std::lock_guard<std::mutex> guard (lock);
        hangLine = std::move (line);
        deadline = Clock::now() + limit;
        armed = true;
    }

    changed.notify_one();
}

void PluginWatchdog::disarm()
{
    // No wake-up: the thread finds the step disarmed when it wakes at the deadline.
    const std::lock_guard<std::mutex> guard (lock);
    armed = false;
}

void PluginWatchdog::watch()
{
    std::unique_lock<std::mutex> guard (lock);

    while (! quitting)
    {
        if (! armed)
        {
            changed.wait (guard);
            continue;
        }

        if (Clock::now() < deadline)
        {
            changed.wait_until (guard, deadline);
            continue;
        }

        // Still holding the lock: the step cannot be disarmed meanwhile, and
        // nothing of the process is torn down before it ends.
        std::fputs (hangLine.c_str(), output);
        std::fflush (output);
        WorkerPlatform::endProcessNow (EXIT_FAILURE);
    }
}
