/*
 * Stores why entries were excluded, as one line of tab-separated fields per record, and tells
 * whether a plugin file has changed since. write replaces the whole file, so a change means
 * reading all records, editing the vector and writing it back. Lines that parse skips, comments
 * included, are therefore gone after the next write, apart from the header that format puts back.
 */
#include "ExclusionRecords.h"

#include "host/TextFiles.h"

namespace
{
/** The most of a record file that is read: thousands of records, and little
    enough that a file of any size cannot hold the tool back.
*/
constexpr size_t maxRecordFileBytes = 1 << 20;

// parseLine and format must both keep to this number and order of fields; a line with another
// count is skipped.
constexpr int fieldCount = 6;

const char* const header = "# Why this tool added entries to Plugin-Exclude-List.txt. One line each, fields\n"
                           "# separated by tabs: entry, plugin name, reason, date, plugin file size and\n"
                           "# modification time when it was excluded (times in milliseconds since 1970).\n";

juce::String escape (const juce::String& text)
{
    // The backslash must be doubled first. Done last, it would also double the one in a tab's
    // "\t", which would then read back as a backslash and the letter t.
    return text.replace ("\\", "\\\\").replace ("\t", "\\t").replace ("\n", "\\n").replace ("\r", "\\r");
}

/** The text of an escaped field; nothing when an escape is not one of ours. */
std::optional<juce::String> unescape (const juce::String& field)
{
    juce::String result;
    result.preallocateBytes (field.getNumBytesAsUTF8());

    for (auto p = field.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (c != '\\')
        {
            result += juce::String::charToString (c);
            continue;
        }

        // Takes the character after the backslash along with it, so a doubled backslash followed
        // by t gives a backslash and a t, not a tab.
        switch (p.getAndAdvance())
        {
            case '\\':
                result += "\\";
                break;
            case 't':
                result += "\t";
                break;
            case 'n':
                result += "\n";
                break;
            case 'r':
                result += "\r";
                break;
            default:
                return std::nullopt; // also a backslash at the end
        }
    }

    return result;
}

/** A whole number of at most 18 digits, or "-" for none (-1). */
std::optional<juce::int64> parseNumber (const juce::String& field)
{
    if (field == "-")
        return -1;

    // Eighteen digits always fit in an int64, while nineteen may not. Signs and spaces are refused
    // as well.
    if (field.isEmpty() || field.length() > 18 || ! field.containsOnly ("0123456789"))
        return std::nullopt;

    return field.getLargeIntValue();
}

juce::String formatNumber (juce::int64 value)
{
    // Every negative value is written as "-" and reads back as -1.
    return value < 0 ? juce::String ("-") : juce::String (value);
}

std::optional<ExclusionRecord> parseLine (const juce::String& line)
{
    juce::StringArray fields;
    // Neighbouring tabs give an empty field, so a record without a plugin name still has six.
    fields.addTokens (line, "\t", {});

    if (fields.size() != fieldCount)
        return std::nullopt;

    const auto entry = unescape (fields[0]);
    const auto name = unescape (fields[1]);
    const auto reason = unescape (fields[2]);
    const auto date = parseNumber (fields[3]);
    const auto size = parseNumber (fields[4]);
    const auto modified = parseNumber (fields[5]);

    // The exclude list's lines are compared trimmed, so an entry with spaces at its ends could
    // never match one. The number tests ask only whether parsing worked: 0 and -1 both pass.
    if (! entry || ! name || ! reason || ! date || ! size || ! modified || entry->trim().isEmpty() || *entry != entry->trim())
        return std::nullopt;

    ExclusionRecord record;
    record.entry = *entry;
    record.pluginName = *name;
    record.reason = *reason;
    // A missing date (-1) becomes time 0, which format writes as "-" again. The size below keeps
    // its -1, because isPluginUpdatedSince reads a negative size as "no file then".
    record.date = juce::Time (std::max<juce::int64> (*date, 0));
    record.fileSize = *size;
    record.fileModifiedMs = std::max<juce::int64> (*modified, 0);
    return record;
}

/** The file that an entry names, when it is a full path. */
juce::File getEntryFile (const juce::String& entry)
{
    // juce::File expects an absolute path, so an entry that is only a plugin name gives an empty
    // File.
    return juce::File::isAbsolutePath (entry) ? juce::File (entry) : juce::File();
}
} // namespace

ExclusionRecord ExclusionRecord::make (const juce::String& entry, const juce::String& pluginName,
                                       const juce::String& reason, juce::Time date)
{
    ExclusionRecord record;
    record.entry = entry;
    record.pluginName = pluginName;
    record.reason = reason;
    record.date = date;

    // exists also accepts a folder, which a plugin bundle may be. Without a file, size and time
    // keep the defaults of the type.
    if (const auto file = getEntryFile (entry); file != juce::File() && file.exists())
    {
        record.fileSize = file.getSize();
        record.fileModifiedMs = file.getLastModificationTime().toMilliseconds();
    }

    return record;
}

bool ExclusionRecord::isPluginUpdatedSince() const
{
    const auto file = getEntryFile (entry);

    if (file == juce::File())
        return false;

    // A file that is gone counts as a change only if it was there when the record was made.
    if (! file.exists())
        return fileSize >= 0;

    // The reverse case, a file that has appeared since, counts too. Otherwise a different size or
    // time is enough: 5000 bytes then and 5200 now gives true.
    return fileSize < 0 || file.getSize() != fileSize
           || file.getLastModificationTime().toMilliseconds() != fileModifiedMs;
}

bool ExclusionRecord::operator== (const ExclusionRecord& other) const
{
    // ExcludeList::remove erases by this comparison, so it drops the record it found and exact
    // copies of it, but not one that differs in any field.
    return entry == other.entry && pluginName == other.pluginName && reason == other.reason && date == other.date
           && fileSize == other.fileSize && fileModifiedMs == other.fileModifiedMs;
}

std::vector<ExclusionRecord> ExclusionRecords::parse (const juce::String& text)
{
    juce::StringArray lines;
    lines.addLines (text);

    std::vector<ExclusionRecord> records;

    for (const auto& line : lines)
    {
        if (line.isEmpty() || line.startsWith ("#"))
            continue;

        // A damaged line costs only its own record; the rest are still read.
        if (auto record = parseLine (line))
            records.push_back (std::move (*record));
    }

    return records;
}

juce::String ExclusionRecords::format (const std::vector<ExclusionRecord>& records)
{
    juce::String text (header);

    for (const auto& record : records)
        text << escape (record.entry) << "\t" << escape (record.pluginName) << "\t" << escape (record.reason) << "\t"
             << formatNumber (record.date.toMilliseconds() > 0 ? record.date.toMilliseconds() : -1) << "\t"
             << formatNumber (record.fileSize) << "\t" << formatNumber (record.fileModifiedMs) << "\n";

    return text;
}

std::vector<ExclusionRecord> ExclusionRecords::read (const juce::File& file)
{
    if (! file.existsAsFile())
        return {};

    return parse (TextFiles::read (file, maxRecordFileBytes));
}

bool ExclusionRecords::write (const juce::File& file, const std::vector<ExclusionRecord>& records)
{
    // A folder at this path is refused before anything is created. If the parent folder cannot be
    // made, the write below fails and reports it.
    if (file.isDirectory())
        return false;

    file.getParentDirectory().createDirectory();
    // Plain UTF-8 without a byte-order mark, with "\n" as the line end on every platform.
    return file.replaceWithText (format (records), false, false, "\n");
}

std::optional<ExclusionRecord> ExclusionRecords::find (const std::vector<ExclusionRecord>& records,
                                                       const juce::String& entry)
{
    // Ignores letter case, as ExcludeList::contains does. The result is a copy, so it stays valid
    // while the caller erases from the vector.
    for (const auto& record : records)
        if (record.entry.equalsIgnoreCase (entry))
            return record;

    return std::nullopt;
}
