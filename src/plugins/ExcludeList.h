#pragma once

#include "host/HostDataFolder.h"

#include "ExclusionRecords.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>
#include <vector>

/** The host's exclude list (HostDataFolder::getExcludeListFile()): the plugin
    files, or names, that are never loaded, one per line, "#" for comments. It
    also turns the crash marker that an earlier run left behind into an entry.
    For each entry it adds, it records why (ExclusionRecords), and only those
    entries can be removed again.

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
        are any. A missing file gives no entries; one that cannot be read whole
        gives none either, and an error line with the reason.
    */
    void load();

    /** Reads each crash marker left by an earlier run (its first line,
        trimmed, from its first 32 KiB; one marker per worker that ran side by
        side, HostDataFolder::findCrashMarkerFiles) and deletes it. The main process runs no plugin
        code, and a worker's crash is handled while the run goes on: a marker
        found at start-up means that the tool itself was ended (killed, logged
        off, a power cut) while that plugin ran, which does not show the plugin
        at fault. The first time, the plugin is kept as a suspect
        (HostDataFolder::getCrashSuspectsFile) and logged; when the same
        plugin's marker is found again before it has made a thumbnail, it
        becomes an entry with the reason "the tool ended while it ran" and the
        marker's time. Does nothing without a marker.
    */
    void addCrashedPlugins();

    /** The plugin (its exclude-list entry) ran to the end of a favorite: it is
        no longer a suspect.
    */
    void clearSuspect (const juce::String& entry);

    /** The first line of the crash marker (trimmed, from its first 32 KiB),
        or empty without a marker; the marker is deleted.
    */
    juce::String takeCrashMarkerEntry (const juce::File& marker = HostDataFolder::getCrashMarkerFile());

    /** True when an entry equals this one, ignoring letter case. */
    bool contains (const juce::String& entry) const;

    /** Adds an entry that is not yet there, in memory and to the file, and
        records the reason, the date and the plugin file's size and time. The
        file gets one line at its end, in its own encoding and line ends; every
        line already there keeps its bytes (HostFiles::rewrite). A file that
        cannot be read whole, or whose encoding cannot hold the entry, is not
        written; that and a failed write are logged with the reason, and the
        entry stays in memory, unrecorded.
    */
    void add (const juce::String& entry, const juce::String& pluginName, const juce::String& reason,
              juce::Time date = juce::Time::getCurrentTime());

    /** Removes an entry that this tool added (one with a record): every line
        of the file that is exactly that entry (trimmed) goes, and its record;
        comments and every other line stay, byte for byte. Fails, with the
        reason, for an entry without a record or when the file cannot be read
        whole or rewritten (then nothing changes).
    */
    juce::Result remove (const juce::String& entry);

    /** An entry as the user is shown it. */
    struct Listing
    {
        juce::String entry;
        std::optional<ExclusionRecord> record; // only for entries this tool added
    };

    /** Every entry, in order, with its record where the tool has one. */
    std::vector<Listing> getListings() const;

    /** The entries, in the order read and added. */
    const juce::StringArray& getEntries() const noexcept
    {
        return entries;
    }

private:
    void log (const juce::String& line) const;

    /** The suspects' file, one plugin per line. */
    static juce::StringArray readSuspects();
    void writeSuspects (const juce::StringArray& suspects) const;

    std::function<void (const juce::String& line)> logLine;
    juce::StringArray entries;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExcludeList)
};
