#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** The host's exclude list (HostDataFolder::getExcludeListFile()): the plugin
    files, or names, that are never loaded, one per line, "#" for comments. It
    also turns the crash marker that an earlier run left behind into an entry.

    The files' paths are asked of HostDataFolder at each use. Message thread only.
*/
class ExcludeList final
{
public:
    /** log receives each line that the list writes, synchronously, on the
        thread of the call that writes it; lines are dropped while it is empty.
    */
    explicit ExcludeList (std::function<void (const juce::String& line)> log);

    /** Replaces the entries with those of the list file: its lines, trimmed,
        without blank lines and comments. Logs how many were read when there
        are any. A missing file gives no entries.
    */
    void load();

    /** Adds the first line of a crash marker left by an earlier run (trimmed,
        from its first 32 KiB) as an entry, then deletes the marker. Does
        nothing without a marker.
    */
    void addCrashedPlugin();

    /** The first line of the crash marker (trimmed, from its first 32 KiB),
        or empty without a marker; the marker is deleted.
    */
    juce::String takeCrashMarkerEntry();

    /** True when an entry equals this one, ignoring letter case. */
    bool contains (const juce::String& entry) const;

    /** Adds an entry that is not yet there, in memory and to the file, which is
        rewritten from its current lines with LF endings. A folder in the
        file's place is never replaced; a failed write is logged and the entry
        stays in memory.
    */
    void add (const juce::String& entry);

    /** The entries, in the order read and added. */
    const juce::StringArray& getEntries() const noexcept
    {
        return entries;
    }

private:
    void log (const juce::String& line) const;

    std::function<void (const juce::String& line)> logLine;
    juce::StringArray entries;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExcludeList)
};
