#pragma once

#include <juce_core/juce_core.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

/** Ends the process when a plugin's code does not return: everything runs on
    the message thread, so a plugin that never returns from a call would freeze
    the tool for good.

    The worker process arms the watchdog before each step in which a plugin's
    code runs and disarms it when the step has returned. When a step is still
    armed after the limit, the watchdog's own thread writes one line (to
    standard error unless told otherwise), "ERROR: <name> (<file>) did not
    respond for <limit> seconds while <step>; ending so that the next start
    excludes it", and ends the process at once, without running any destructor
    or any library's exit code: the crash marker, which names the plugin's file
    while its code runs, stays, and whoever finds it (the main process, or the
    next start) adds that file to the exclude list as after a crash.

    Unarmed, the thread only waits; it never fires while idle or once disarmed.
    Arm and disarm take a lock that the thread holds only for a moment.
*/
class PluginWatchdog final
{
public:
    /** How the line reaches its reader: the text written for it, newline included. */
    using LineFormat = std::function<std::string (const juce::String& line)>;

    /** Starts the watching thread, unarmed. The line goes to output as format
        makes it (by default to standard error, as it is).
    */
    explicit PluginWatchdog (std::chrono::seconds limitToUse, std::FILE* outputToUse = stderr,
                             LineFormat formatToUse = {});

    /** Stops and joins the thread; it fires no more. */
    ~PluginWatchdog();

    /** Starts the limit for a step of the named plugin (file: its file or
        identifier, as far as known; step: what the plugin does, e.g. "loading").
        Arming again replaces the step and starts the limit afresh. Called on
        the message thread.
    */
    void arm (const juce::String& pluginName, const juce::String& pluginFile, const juce::String& step);

    /** The step has returned. Called on the message thread; harmless when unarmed. */
    void disarm();

private:
    void watch();

    using Clock = std::chrono::steady_clock;

    const std::chrono::seconds limit;
    std::FILE* const output;
    const LineFormat format;
    std::mutex lock;
    std::condition_variable changed;
    bool armed = false;
    bool quitting = false;
    Clock::time_point deadline;
    std::string hangLine; // written as it is when the deadline passes
    std::thread thread;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginWatchdog)
};
