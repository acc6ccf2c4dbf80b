#include "ExcludeList.h"

#include "host/HostDataFolder.h"

namespace
{
/** The most of a crash marker that is ever read: far more than any plugin path,
    and little enough that a marker of any size cannot hold start-up back.
*/
constexpr int maxCrashMarkerBytes = 32768;

/** The text of bytes read from a file, with every character in its shortest
    UTF-8 form. JUCE keeps a character written in a longer ("overlong") form as
    the bytes it was given but measures the string by the shortest forms, so a
    later copy of part of it would write past the end of the copy.
*/
juce::String decodeText (const juce::MemoryBlock& bytes)
{
    // JUCE reads the byte after the data when nothing follows a byte-order
    // mark: the copy given to it ends with a NUL that is not part of the text.
    juce::MemoryBlock terminated (bytes);
    terminated.append ("", 1);

    const auto asRead = juce::String::createStringFromData (terminated.getData(), (int) bytes.getSize());
    return juce::String (asRead.toUTF32());
}

/** The crash marker's first line, trimmed; sets restIgnored when the marker held
    anything besides (more lines, or more than maxCrashMarkerBytes).
*/
juce::String readCrashMarkerEntry (const juce::File& marker, bool& restIgnored)
{
    restIgnored = false;
    juce::FileInputStream stream (marker);

    if (! stream.openedOk())
        return {};

    juce::MemoryBlock bytes;
    stream.readIntoMemoryBlock (bytes, maxCrashMarkerBytes);
    const auto text = decodeText (bytes);
    const auto lineEnd = text.indexOfAnyOf ("\r\n");
    const auto firstLine = lineEnd >= 0 ? text.substring (0, lineEnd) : text;

    restIgnored = (lineEnd >= 0 && text.substring (lineEnd).trim().isNotEmpty()) || ! stream.isExhausted();
    return firstLine.trim();
}

/** The file's lines, each trimmed, without the empty ones; comments included. */
juce::StringArray readNonBlankLines (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);

    juce::StringArray lines;
    lines.addLines (decodeText (bytes));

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
    if (const auto crashed = takeCrashMarkerEntry(); crashed.isNotEmpty())
    {
        log ("Detected crashed plugin from previous session: " + crashed);
        add (crashed);
    }
}

bool ExcludeList::contains (const juce::String& candidate) const
{
    for (const auto& listed : entries)
        if (listed.equalsIgnoreCase (candidate))
            return true;

    return false;
}

void ExcludeList::add (const juce::String& entry)
{
    if (contains (entry))
        return;

    entries.add (entry);

    const auto listFile = HostDataFolder::getExcludeListFile();
    listFile.getParentDirectory().createDirectory();

    // A folder in the list's place is never replaced by the list (some file
    // systems would let a replacement take the folder and its contents).
    if (listFile.isDirectory())
    {
        log ("ERROR: Failed to write to exclude list file: " + listFile.getFullPathName());
        return;
    }

    // Built from the file as it is now, so that entries added by hand since
    // start-up survive the rewrite.
    juce::String text;

    if (listFile.existsAsFile())
        for (const auto& line : readNonBlankLines (listFile))
            text << line << "\n";

    text << entry << "\n";

    if (listFile.replaceWithText (text, false, false, "\n"))
        log ("Added to exclude list: " + entry);
    else
        log ("ERROR: Failed to write to exclude list file: " + listFile.getFullPathName());
}
