#include "ExcludeList.h"

#include "host/HostDataFolder.h"
#include "host/TextFiles.h"

#include <algorithm>

namespace
{
/** The most of a crash marker that is ever read: far more than any plugin path,
    and little enough that a marker of any size cannot hold start-up back.
*/
constexpr int maxCrashMarkerBytes = 32768;

/** The crash marker's first line, trimmed; sets restIgnored when the marker held
    anything besides (more lines, or more than maxCrashMarkerBytes).
*/
juce::String readCrashMarkerEntry (const juce::File& marker, bool& restIgnored)
{
    bool wholeFileRead = true;
    const auto text = TextFiles::read (marker, maxCrashMarkerBytes, &wholeFileRead);
    const auto lineEnd = text.indexOfAnyOf ("\r\n");
    const auto firstLine = lineEnd >= 0 ? text.substring (0, lineEnd) : text;

    restIgnored = (lineEnd >= 0 && text.substring (lineEnd).trim().isNotEmpty()) || ! wholeFileRead;
    return firstLine.trim();
}

/** The file's lines, each trimmed, without the empty ones; comments included. */
juce::StringArray readNonBlankLines (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);

    juce::StringArray lines;
    lines.addLines (TextFiles::decode (bytes));

    juce::StringArray result;

    for (const auto& line : lines)
    {
        const auto trimmed = line.trim();

        if (trimmed.isNotEmpty())
            result.add (trimmed);
    }

    return result;
}
} // namespace

ExcludeList::ExcludeList (std::function<void (const juce::String& line)> logFunction)
    : logLine (std::move (logFunction))
{
}

void ExcludeList::log (const juce::String& line) const
{
    if (logLine)
        logLine (line);
}

void ExcludeList::load()
{
    entries.clear();

    const auto listFile = HostDataFolder::getExcludeListFile();

    if (! listFile.existsAsFile())
        return;

    for (const auto& line : readNonBlankLines (listFile))
        if (! line.startsWith ("#"))
            entries.add (line);

    if (! entries.isEmpty())
        log ("Loaded " + juce::String (entries.size()) + " excluded plugins from: " + listFile.getFullPathName());
}

juce::String ExcludeList::takeCrashMarkerEntry()
{
    const auto marker = HostDataFolder::getCrashMarkerFile();

    if (! marker.existsAsFile())
        return {};

    bool restIgnored = false;
    const auto entry = readCrashMarkerEntry (marker, restIgnored);

    if (restIgnored)
        log ("WARNING: The crash marker holds more than one entry; only its first line was read: "
             + marker.getFullPathName());

    marker.deleteFile();
    return entry;
}

void ExcludeList::addCrashedPlugin()
{
    // The marker was written as the plugin's load began: the nearest time
    // known of the end that it tells of.
    const auto markerTime = HostDataFolder::getCrashMarkerFile().getLastModificationTime();
    const auto crashed = takeCrashMarkerEntry();

    if (crashed.isEmpty())
        return;

    auto suspects = readSuspects();

    if (! suspects.contains (crashed, true))
    {
        log ("The tool was ended while " + crashed
             + " ran; it is not excluded unless that happens again before it makes a thumbnail");
        suspects.add (crashed);
        writeSuspects (suspects);
        return;
    }

    log ("Detected crashed plugin from previous session: " + crashed);
    add (crashed, {}, "the tool ended while it ran",
         markerTime.toMilliseconds() > 0 ? markerTime : juce::Time::getCurrentTime());
    suspects.removeString (crashed, true);
    writeSuspects (suspects);
}

void ExcludeList::clearSuspect (const juce::String& entry)
{
    auto suspects = readSuspects();

    if (! suspects.contains (entry, true))
        return;

    suspects.removeString (entry, true);
    writeSuspects (suspects);
}

juce::StringArray ExcludeList::readSuspects()
{
    juce::StringArray suspects;
    suspects.addLines (HostDataFolder::getCrashSuspectsFile().loadFileAsString());
    suspects.trim();
    suspects.removeEmptyStrings();
    return suspects;
}

void ExcludeList::writeSuspects (const juce::StringArray& suspects) const
{
    const auto file = HostDataFolder::getCrashSuspectsFile();
    const auto written = suspects.isEmpty() ? file.deleteFile()
                                            : file.replaceWithText (suspects.joinIntoString ("\n") + "\n", false,
                                                                    false, "\n");

    if (! written)
        log ("ERROR: Could not write " + file.getFullPathName());
}

bool ExcludeList::contains (const juce::String& candidate) const
{
    for (const auto& listed : entries)
        if (listed.equalsIgnoreCase (candidate))
            return true;

    return false;
}

void ExcludeList::add (const juce::String& entry, const juce::String& pluginName, const juce::String& reason,
                       juce::Time date)
{
    if (contains (entry))
        return;

    entries.add (entry);

    const auto listFile = HostDataFolder::getExcludeListFile();

    // Built from the file as it is now, so that entries added by hand since
    // start-up survive the rewrite.
    auto lines = listFile.existsAsFile() ? readNonBlankLines (listFile) : juce::StringArray();
    lines.add (entry);

    if (! writeList (lines))
    {
        log ("ERROR: Failed to write to exclude list file: " + listFile.getFullPathName());
        return;
    }

    log ("Added to exclude list: " + entry);

    const auto recordsFile = HostDataFolder::getExclusionRecordsFile();
    auto records = ExclusionRecords::read (recordsFile);
    records.erase (std::remove_if (records.begin(), records.end(),
                                   [&] (const ExclusionRecord& r) { return r.entry.equalsIgnoreCase (entry); }),
                   records.end());
    records.push_back (ExclusionRecord::make (entry, pluginName, reason, date));

    if (! ExclusionRecords::write (recordsFile, records))
        log ("WARNING: Could not record why " + entry + " was excluded: " + recordsFile.getFullPathName());
}

juce::Result ExcludeList::remove (const juce::String& entry)
{
    const auto recordsFile = HostDataFolder::getExclusionRecordsFile();
    auto records = ExclusionRecords::read (recordsFile);
    const auto record = ExclusionRecords::find (records, entry);

    if (! record.has_value())
        return juce::Result::fail (entry + " was not excluded by this tool");

    const auto listFile = HostDataFolder::getExcludeListFile();
    auto lines = listFile.existsAsFile() ? readNonBlankLines (listFile) : juce::StringArray();
    lines.removeString (record->entry);

    if (! writeList (lines))
    {
        log ("ERROR: Failed to write to exclude list file: " + listFile.getFullPathName());
        return juce::Result::fail ("Could not write the exclude list: " + listFile.getFullPathName());
    }

    entries.removeString (record->entry);
    records.erase (std::remove (records.begin(), records.end(), *record), records.end());

    log ("Removed from exclude list: " + record->entry);

    if (! ExclusionRecords::write (recordsFile, records))
        log ("WARNING: Could not update the record of exclusions: " + recordsFile.getFullPathName());

    return juce::Result::ok();
}

std::vector<ExcludeList::Listing> ExcludeList::getListings() const
{
    const auto records = ExclusionRecords::read (HostDataFolder::getExclusionRecordsFile());

    std::vector<Listing> listings;
    listings.reserve ((size_t) entries.size());

    for (const auto& entry : entries)
        listings.push_back ({ entry, ExclusionRecords::find (records, entry) });

    return listings;
}

bool ExcludeList::writeList (const juce::StringArray& lines) const
{
    const auto listFile = HostDataFolder::getExcludeListFile();
    listFile.getParentDirectory().createDirectory();

    // A folder in the list's place is never replaced by the list (some file
    // systems would let a replacement take the folder and its contents).
    if (listFile.isDirectory())
        return false;

    juce::String text;

    for (const auto& line : lines)
        text << line << "\n";

    return listFile.replaceWithText (text, false, false, "\n");
}
