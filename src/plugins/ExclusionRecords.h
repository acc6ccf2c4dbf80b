#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

/** Why this tool excluded a plugin: one record for each exclude-list entry
    that the tool added, kept in a file of its own beside the list
    (HostDataFolder::getExclusionRecordsFile()), so that the list itself stays
    as the host and the user know it.
*/
struct ExclusionRecord
{
    juce::String entry;      // the exclude-list line
    juce::String pluginName; // as the plugin called itself; may be empty
    juce::String reason;     // for example "crashed while opening its editor"
    juce::Time date;         // when the tool excluded it
    // The plugin file as it was then, to tell whether it has been updated since;
    // a size of -1 when the entry named no file that existed.
    juce::int64 fileSize = -1;
    juce::int64 fileModifiedMs = 0;

    /** A record of an exclusion made now (or at the given time), with the
        entry's file as it is now when the entry names one.
    */
    static ExclusionRecord make (const juce::String& entry, const juce::String& pluginName, const juce::String& reason,
                                 juce::Time date);

    /** True when the entry names a file whose size or modification time
        differs from what was recorded, or that has appeared or gone since.
    */
    bool isPluginUpdatedSince() const;

    bool operator== (const ExclusionRecord& other) const;
};

/** The record file's text: one line per record, its fields separated by tabs,
    with backslash, tab, line feed and carriage return written as \\, \t, \n
    and \r; "#" starts a comment line.
*/
namespace ExclusionRecords
{
/** The records of a text; a line that is damaged in any way is left out. */
std::vector<ExclusionRecord> parse (const juce::String& text);

juce::String format (const std::vector<ExclusionRecord>& records);

/** The records of the file's first megabyte: none when it is missing or
    unreadable, and none of its damaged lines, so that a bad file only hides
    reasons.
*/
std::vector<ExclusionRecord> read (const juce::File& file);

/** Replaces the file whole (through a temporary file beside it); false when
    that failed.
*/
bool write (const juce::File& file, const std::vector<ExclusionRecord>& records);

/** The record whose entry equals the given one, ignoring letter case as the
    exclude list compares entries.
*/
std::optional<ExclusionRecord> find (const std::vector<ExclusionRecord>& records, const juce::String& entry);
} // namespace ExclusionRecords
