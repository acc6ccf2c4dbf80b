#include "ExcludeList.h"

#include "host/HostDataFolder.h"
#include "host/HostFiles.h"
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

/** One line of the list file: where its bytes lie, and its text trimmed. */
struct ListLine
{
    size_t start = 0, end = 0, next = 0; // its text [start, end), its line end [end, next)
    juce::String text;
};

/** The list file as read, cut into lines without changing a byte, so that a
    rewrite can keep every line it does not add or remove exactly as it was.
*/
struct ListText
{
    juce::MemoryBlock bytes;
    TextFiles::Encoding encoding = TextFiles::Encoding::utf8;
    std::vector<ListLine> lines;
    juce::String lineEnd = "\n"; // the first line's, for lines that are added

    explicit ListText (juce::MemoryBlock fileBytes)
        : bytes (std::move (fileBytes))
        , encoding (TextFiles::detectEncoding (bytes))
    {
        const auto* data = static_cast<const juce::uint8*> (bytes.getData());
        const auto size = bytes.getSize();
        const auto unit = isUtf16() ? (size_t) 2 : (size_t) 1;
        const auto bigEndian = encoding == TextFiles::Encoding::utf16BigEndian;
        const auto unitAt = [&] (size_t i) -> juce::uint32 {
            return unit == 1 ? data[i] : bigEndian ? (data[i] << 8) | data[i + 1] : data[i] | (data[i + 1] << 8);
        };

        // A byte-order mark stays where it is, before the first line.
        auto position = isUtf16()                                                     ? (size_t) 2
                        : size >= 3 && juce::CharPointer_UTF8::isByteOrderMark (data) ? (size_t) 3
                                                                                      : (size_t) 0;
        auto firstEnd = true;

        while (position + unit <= size)
        {
            ListLine line;
            line.start = position;

            while (position + unit <= size && unitAt (position) != '\n' && unitAt (position) != '\r')
                position += unit;

            line.end = position;

            if (position + unit <= size)
            {
                const auto crLf =
                    unitAt (position) == '\r' && position + 2 * unit <= size && unitAt (position + unit) == '\n';

                if (firstEnd)
                    lineEnd = crLf ? "\r\n" : juce::String::charToString ((juce::juce_wchar) unitAt (position));

                firstEnd = false;
                position += crLf ? 2 * unit : unit;
            }

            line.next = position;
            line.text = TextFiles::decode (data + line.start, line.end - line.start, encoding).trim();
            lines.push_back (line);
        }
    }

    bool isUtf16() const
    {
        return encoding == TextFiles::Encoding::utf16LittleEndian || encoding == TextFiles::Encoding::utf16BigEndian;
    }

    /** The lines that are neither blank nor comments. */
    juce::StringArray getEntries() const
    {
        juce::StringArray entries;

        for (const auto& line : lines)
            if (line.text.isNotEmpty() && ! line.text.startsWith ("#"))
                entries.add (line.text);

        return entries;
    }

    /** The bytes with one more line at the end, in the file's encoding and with
        its line ends; the last line gets a line end first when it had none.
        Fails when the encoding cannot hold the entry.
    */
    juce::Result withLineAdded (const juce::String& entry, juce::MemoryBlock& result) const
    {
        juce::MemoryBlock added;
        const auto lastIsOpen = ! lines.empty() && lines.back().next == lines.back().end;

        if (! TextFiles::encode ((lastIsOpen ? lineEnd : juce::String()) + entry + lineEnd, encoding, added))
            return juce::Result::fail ("the list is saved as " + TextFiles::getName (encoding)
                                       + ", which cannot hold the characters of " + entry);

        // Appended, not assigned: JUCE copies an empty block with a null pointer.
        result.reset();
        result.append (bytes.getData(), bytes.getSize());
        result.append (added.getData(), added.getSize());
        return juce::Result::ok();
    }

    /** The bytes without the lines whose trimmed text is exactly entry. */
    juce::MemoryBlock withLinesRemoved (const juce::String& entry) const
    {
        juce::MemoryBlock result;
        const auto* data = static_cast<const char*> (bytes.getData());
        size_t copied = 0;

        for (const auto& line : lines)
        {
            if (line.text != entry)
                continue;

            result.append (data + copied, line.start - copied);
            copied = line.next;
        }

        result.append (data + copied, bytes.getSize() - copied);
        return result;
    }
};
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

    HostFiles::Snapshot snapshot;

    if (const auto read = HostFiles::read (listFile, snapshot); read.failed())
    {
        log ("ERROR: Could not read exclude list file: " + listFile.getFullPathName() + " - " + read.getErrorMessage());
        return;
    }

    entries = ListText (snapshot.bytes).getEntries();

    if (! entries.isEmpty())
        log ("Loaded " + juce::String (entries.size()) + " excluded plugins from: " + listFile.getFullPathName());
}

juce::String ExcludeList::takeCrashMarkerEntry (const juce::File& marker)
{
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

void ExcludeList::addCrashedPlugins()
{
    for (const auto& marker : HostDataFolder::findCrashMarkerFiles())
    {
        // The marker was written as the plugin's load began: the nearest time
        // known of the end that it tells of.
        const auto markerTime = marker.getLastModificationTime();
        const auto crashed = takeCrashMarkerEntry (marker);

        if (crashed.isEmpty())
            continue;

        auto suspects = readSuspects();

        if (! suspects.contains (crashed, true))
        {
            log ("The tool was ended while " + crashed
                 + " ran; it is not excluded unless that happens again before it makes a thumbnail");
            suspects.add (crashed);
            writeSuspects (suspects);
            continue;
        }

        log ("Detected crashed plugin from previous session: " + crashed);
        add (crashed, {}, "the tool ended while it ran",
             markerTime.toMilliseconds() > 0 ? markerTime : juce::Time::getCurrentTime());
        suspects.removeString (crashed, true);
        writeSuspects (suspects);
    }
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
    listFile.getParentDirectory().createDirectory();

    // Built from the file as it is now, so that entries added by hand or by
    // the host since start-up survive, each line in its own bytes.
    const auto written =
        HostFiles::rewrite (listFile,
                            [&] (const HostFiles::Snapshot& asRead, std::optional<juce::MemoryBlock>& newBytes)
                            {
                                juce::MemoryBlock bytes;
                                const auto added = ListText (asRead.bytes).withLineAdded (entry, bytes);
                                newBytes = std::move (bytes);
                                return added;
                            });

    if (written.failed())
    {
        log ("ERROR: Failed to write to exclude list file: " + listFile.getFullPathName() + " - "
             + written.getErrorMessage());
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
    const auto written =
        HostFiles::rewrite (listFile,
                            [&] (const HostFiles::Snapshot& asRead, std::optional<juce::MemoryBlock>& newBytes)
                            {
                                if (asRead.exists)
                                    newBytes = ListText (asRead.bytes).withLinesRemoved (record->entry);

                                return juce::Result::ok();
                            });

    if (written.failed())
    {
        log ("ERROR: Failed to write to exclude list file: " + listFile.getFullPathName() + " - "
             + written.getErrorMessage());
        return juce::Result::fail ("Could not write the exclude list: " + listFile.getFullPathName() + " - "
                                   + written.getErrorMessage());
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
