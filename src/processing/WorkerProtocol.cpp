/*
 * Turns what the main process and a worker hand each other into text and back: the launch
 * arguments, the job, the editor's place and the reports. The job and the place are small files
 * that are each written whole, while reports are lines added to one growing file. Every writer has
 * a parser that must agree with it on order, separators and keywords. The parsers give an empty
 * optional for text that does not fit, so a caller never gets a half-filled result.
 */
#include "WorkerProtocol.h"

namespace
{
// Every report line starts with this, so that a line that something else
// wrote into the report file is never taken for one.
const juce::String reportPrefix ("@thumbnail-worker@ ");

// encode and decode both use this table. A kind without an entry would be written with an empty
// name, which decode turns down.
const std::pair<WorkerProtocol::Report::Kind, const char*> kindNames[] = {
    { WorkerProtocol::Report::Kind::started, "started" },    { WorkerProtocol::Report::Kind::log, "log" },
    { WorkerProtocol::Report::Kind::plugin, "plugin" },      { WorkerProtocol::Report::Kind::step, "step" },
    { WorkerProtocol::Report::Kind::stepDone, "step-done" }, { WorkerProtocol::Report::Kind::succeeded, "succeeded" },
    { WorkerProtocol::Report::Kind::failed, "failed" },      { WorkerProtocol::Report::Kind::editorSize, "editor-size" },
};

juce::String escape (const juce::String& text)
{
    // Backslashes are doubled first; done last, that would also double the ones put in for tabs
    // and line ends. Afterwards the text holds no raw tab or line end, the two separators of a
    // report line.
    return text.replace ("\\", "\\\\").replace ("\t", "\\t").replace ("\r", "\\r").replace ("\n", "\\n");
}

juce::String unescape (const juce::String& text)
{
    juce::String result;
    result.preallocateBytes (text.getNumBytesAsUTF8());

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        auto c = p.getAndAdvance();

        // An escaped character other than n, r or t stands for itself, which turns a doubled
        // backslash back into one. A lone backslash at the very end is kept.
        if (c == '\\' && ! p.isEmpty())
        {
            const auto next = p.getAndAdvance();
            c = next == 'n' ? '\n' : next == 'r' ? '\r' : next == 't' ? '\t' : next;
        }

        result += juce::String::charToString (c);
    }

    return result;
}

juce::String formatAreas (const juce::RectangleList<int>& areas)
{
    juce::StringArray parts;

    // A rectangle at 10, 20 of size 300 by 40 becomes "10,20,300,40", and semicolons part the
    // rectangles.
    for (const auto& area : areas)
        parts.add (area.toString().replaceCharacter (' ', ','));

    // Never empty, so that the job file always has its line.
    return parts.isEmpty() ? juce::String ("none") : parts.joinIntoString (";");
}

std::optional<juce::RectangleList<int>> parseAreas (const juce::String& text)
{
    juce::RectangleList<int> areas;

    if (text == "none")
        return areas;

    // One malformed rectangle rejects the whole list. An empty list is a valid result and differs
    // from the empty optional.
    for (const auto& part : juce::StringArray::fromTokens (text, ";", {}))
    {
        const auto numbers = juce::StringArray::fromTokens (part, ",", {});

        if (numbers.size() != 4 || ! numbers.joinIntoString ({}).removeCharacters ("-").containsOnly ("0123456789"))
            return std::nullopt;

        areas.add (
            { numbers[0].getIntValue(), numbers[1].getIntValue(), numbers[2].getIntValue(), numbers[3].getIntValue() });
    }

    return areas;
}

// Digits only, so a sign, a space or an empty text fails.
bool isNumber (const juce::String& text)
{
    return text.isNotEmpty() && text.containsOnly ("0123456789");
}

/** Two whole numbers, either of them negative, apart by one space. */
std::optional<juce::Point<int>> parseNumberPair (const juce::String& text)
{
    // The trim drops the line end that writePlaceFile adds: "-5 12" and a newline give x -5 and y
    // 12. Two spaces between the numbers make a third, empty token and are rejected.
    const auto numbers = juce::StringArray::fromTokens (text.trim(), " ", {});
    const auto isWhole = [] (const juce::String& n) { return isNumber (n.startsWithChar ('-') ? n.substring (1) : n); };

    if (numbers.size() != 2 || ! isWhole (numbers[0]) || ! isWhole (numbers[1]))
        return std::nullopt;

    return juce::Point<int> (numbers[0].getIntValue(), numbers[1].getIntValue());
}

/** Writes the text whole: through a file beside the target, renamed into place. */
bool writeWhole (const juce::String& text, const juce::File& target)
{
    // Being a sibling keeps the partial file in the target's own folder, so the move is a rename
    // and a reader that finds the target does not see half of the text.
    const auto partial = target.getSiblingFile (target.getFileName() + ".partial");

    if (partial.replaceWithText (text) && partial.moveFileTo (target))
        return true;

    partial.deleteFile();
    return false;
}

// Checked before the File is made, because juce::File expects an absolute path.
std::optional<juce::File> parseAbsolutePath (const juce::String& text)
{
    if (! juce::File::isAbsolutePath (text))
        return std::nullopt;

    return juce::File (text);
}
} // namespace

namespace WorkerProtocol
{
juce::StringArray makeCommandLine (const Launch& launch)
{
    return { commandLineToken, launch.hostDataFolder.getFullPathName(), launch.channelFolder.getFullPathName(),
             juce::String (launch.mainProcessId) };
}

juce::File getJobFile (const juce::File& channelFolder)
{
    return channelFolder.getChildFile ("job");
}

juce::File getReportFile (const juce::File& channelFolder)
{
    return channelFolder.getChildFile ("reports");
}

juce::File getPlaceFile (const juce::File& channelFolder)
{
    return channelFolder.getChildFile ("place");
}

bool isWorkerCommandLine (const juce::StringArray& arguments)
{
    return arguments.size() > 0 && arguments[0] == commandLineToken;
}

std::optional<Launch> parseCommandLine (const juce::StringArray& arguments)
{
    // The arguments come without the program's own path: the token is first, then the two folders
    // and the process id, as makeCommandLine puts them.
    if (arguments.size() != 4 || ! isWorkerCommandLine (arguments))
        return std::nullopt;

    const auto hostDataFolder = parseAbsolutePath (arguments[1]);
    const auto channelFolder = parseAbsolutePath (arguments[2]);

    if (! hostDataFolder || ! channelFolder || ! isNumber (arguments[3]))
        return std::nullopt;

    Launch launch;
    launch.hostDataFolder = *hostDataFolder;
    launch.channelFolder = *channelFolder;
    launch.mainProcessId = arguments[3].getIntValue();
    return launch;
}

bool writeJobFile (const Job& job, const juce::File& jobFile)
{
    // parseJob reads these six lines by position, so a new or moved line has to change there too.
    const juce::StringArray lines{ job.presetFile.getFullPathName(),
                                   job.thumbnailFile.getFullPathName(),
                                   job.regeneratesMissingImage ? "regenerate" : "new",
                                   formatAreas (job.keepClear),
                                   job.asksForPlace ? "asks-for-place" : "places-itself",
                                   job.crashMarker == juce::File() ? juce::String ("usual-marker")
                                                                   : job.crashMarker.getFullPathName() };
    return writeWhole (lines.joinIntoString ("\n") + "\n", jobFile);
}

bool writePlaceFile (juce::Point<int> place, const juce::File& placeFile)
{
    return writeWhole (juce::String (place.x) + " " + juce::String (place.y) + "\n", placeFile);
}

std::optional<juce::Point<int>> parsePlace (const juce::String& text)
{
    return parseNumberPair (text);
}

std::optional<Job> parseJob (const juce::String& text)
{
    const auto lines = juce::StringArray::fromLines (text.trimEnd());

    if (lines.size() != 6)
        return std::nullopt;

    const auto presetFile = parseAbsolutePath (lines[0]);
    const auto thumbnailFile = parseAbsolutePath (lines[1]);
    const auto keepClear = parseAreas (lines[3]);
    const auto usualMarker = lines[5] == "usual-marker";
    // An empty File inside the optional means the usual marker, while an empty optional means a
    // path that could not be parsed; the check below rejects only the latter.
    const auto crashMarker = usualMarker ? std::optional<juce::File> (juce::File()) : parseAbsolutePath (lines[5]);

    if (! presetFile || ! thumbnailFile || ! keepClear || ! crashMarker
        || (lines[2] != "regenerate" && lines[2] != "new") || (lines[4] != "asks-for-place" && lines[4] != "places-itself"))
        return std::nullopt;

    Job job;
    job.presetFile = *presetFile;
    job.thumbnailFile = *thumbnailFile;
    job.regeneratesMissingImage = lines[2] == "regenerate";
    job.keepClear = *keepClear;
    job.asksForPlace = lines[4] == "asks-for-place";
    job.crashMarker = *crashMarker;
    return job;
}

std::string encode (const Report& report)
{
    juce::String name;

    for (const auto& [kind, kindName] : kindNames)
        if (kind == report.kind)
            name = kindName;

    auto line = reportPrefix + name + "\t" + escape (report.text);

    // The second tab is written only when there is a file; without it decode ends up with an empty
    // file text.
    if (report.file.isNotEmpty())
        line << "\t" << escape (report.file);

    return (line + "\n").toStdString();
}

std::optional<Report> decode (const juce::String& line)
{
    if (! line.startsWith (reportPrefix))
        return std::nullopt;

    // name TAB text [TAB file]
    const auto body = line.substring (reportPrefix.length()).trimCharactersAtEnd ("\r");
    const auto name = body.upToFirstOccurrenceOf ("\t", false, false);
    const auto rest = body.fromFirstOccurrenceOf ("\t", false, false);

    // Without this check a bare "started" would pass as a report with empty text, since the name
    // is then the whole body.
    if (! body.containsChar ('\t'))
        return std::nullopt;

    for (const auto& [kind, kindName] : kindNames)
    {
        // The full name is compared, so "step" is not taken for "step-done".
        if (name == kindName)
        {
            Report report;
            report.kind = kind;
            // Split first and unescaped after: the other way round, a tab inside the text would be
            // taken for the separator. The text "a", tab, "b" arrives with its tab as a backslash
            // and a t, and is restored here.
            report.text = unescape (rest.upToFirstOccurrenceOf ("\t", false, false));
            report.file = unescape (rest.fromFirstOccurrenceOf ("\t", false, false));
            return report;
        }
    }

    return std::nullopt;
}
ReportWriter::ReportWriter (const juce::File& channelFolder)
    // No buffer: every write reaches the file at once.
    : stream (getReportFile (channelFolder), 0)
{
}

void ReportWriter::write (const Report& report)
{
    // When the report file could not be opened, reports are dropped silently and the worker goes
    // on.
    if (! stream.openedOk())
        return;

    const auto line = encode (report);
    // The line goes out in one call with its line end, which is what the reading side waits for
    // before it decodes.
    stream.write (line.data(), line.size());
}
} // namespace WorkerProtocol
