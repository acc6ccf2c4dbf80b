#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <string>

/** How the tool's main process and a worker process talk: the worker's command
    line, its job and the report lines it writes.

    A worker makes one favorite's thumbnail: it loads the plugin, restores the
    preset's state, shows the editor, lets it render, captures it and writes the
    thumbnail file. The main process starts it with the command line below
    (never typed by a user) and a channel folder that only this user can write
    to (WorkerPlatform::makePrivateFolder): the main process puts the job there,
    and the worker appends its reports to a file there, which the main process
    reads as it grows. The worker's standard output and error are not read: what
    a plugin prints never reaches a report, and a process that a plugin leaves
    behind holding them open holds up nothing.
*/
namespace WorkerProtocol
{
/** The first argument of a worker's command line; nothing else starts a worker. */
inline constexpr const char* commandLineToken = "--thumbnail-worker";

/** How a worker is started: the same for every favorite of a run. */
struct Launch
{
    juce::File hostDataFolder; // the folder whose cache, exclude list and crash marker it uses
    juce::File channelFolder;  // where its job appears and its reports go
    int mainProcessId = 0;     // the worker ends when this process ends
};

/** The file in a channel folder where the job appears (see writeJobFile). */
juce::File getJobFile (const juce::File& channelFolder);

/** The file in a channel folder to which the worker appends its report lines. */
juce::File getReportFile (const juce::File& channelFolder);

/** The file in a channel folder where the main process gives a worker that
    asked for one (Job::asksForPlace) its editor window's place on the screen.
*/
juce::File getPlaceFile (const juce::File& channelFolder);

/** What the plugin's code does in each step that the main process watches;
    RunTiming::getResponseLimit gives each its limit.
*/
namespace Steps
{
inline constexpr const char* takingTheJob = "taking its job"; // the worker's own code, before any plugin's
inline constexpr const char* loading = "loading";
inline constexpr const char* restoringState = "restoring its state";
inline constexpr const char* openingEditor = "opening its editor";
inline constexpr const char* rendering = "rendering its editor";
inline constexpr const char* beingCaptured = "being captured";
inline constexpr const char* beingReleased = "being released";
} // namespace Steps

/** One favorite's work, handed to a started worker through its job file: a
    worker starts ahead of its favorite, so that its own start costs the run
    no time.
*/
struct Job
{
    juce::File presetFile;                // the favorite's preset
    juce::File thumbnailFile;             // where the thumbnail goes
    bool regeneratesMissingImage = false; // the favorite names this file, which is missing
    juce::RectangleList<int> keepClear;   // screen areas the editor window should leave uncovered

    // When set, the worker reports its editor window's size (Report::Kind::
    // editorSize) and shows the window where the place file says (the main
    // process places every editor of a run, so that none covers another);
    // otherwise it places the window itself, clear of keepClear.
    bool asksForPlace = false;

    // The crash marker its plugin loads go under; empty: the host data
    // folder's usual one (HostDataFolder::getCrashMarkerFile).
    juce::File crashMarker;
};

/** The worker's arguments, token first. No argument is empty (an empty one
    would be lost on the way through a Windows command line).
*/
juce::StringArray makeCommandLine (const Launch& launch);

/** True when the arguments start with the token. */
bool isWorkerCommandLine (const juce::StringArray& arguments);

/** The launch that the arguments describe, or nothing when they do not
    describe one (wrong count, a path that is not absolute, a bad number).
*/
std::optional<Launch> parseCommandLine (const juce::StringArray& arguments);

/** Writes the job where a worker started with this file waits for it: whole,
    through a file beside it that is renamed into place. False when it could
    not be written.
*/
bool writeJobFile (const Job& job, const juce::File& jobFile);

/** The job a job file's text describes, or nothing. */
std::optional<Job> parseJob (const juce::String& text);

/** Writes an editor window's place where the worker waits for it, whole (as
    writeJobFile does). False when it could not be written.
*/
bool writePlaceFile (juce::Point<int> place, const juce::File& placeFile);

/** The place a place file's text holds, or nothing. */
std::optional<juce::Point<int>> parsePlace (const juce::String& text);

/** One report line of a worker. */
struct Report
{
    enum class Kind
    {
        started,   // the worker runs: text is its process id
        log,       // a line for the main window's log
        plugin,    // the plugin being worked on: text is its name, file its file or identifier
        step,      // the plugin's code is about to run, or still runs and the worker is alive:
                   // text is what it does (Steps); its time starts with each such report
        stepDone,  // that code has returned
        editorSize, // the editor window waits for its place (Job::asksForPlace): text is "width height"
        succeeded, // the thumbnail was written: text is its path
        failed     // the favorite failed: text is the reason
    };

    Kind kind = Kind::log;
    juce::String text;
    juce::String file;
};

/** The report as one line of text, ending in a newline; line breaks inside
    the texts are escaped.
*/
std::string encode (const Report& report);

/** The report that a line (without its newline) holds, or nothing for a line
    that is not a report.
*/
std::optional<Report> decode (const juce::String& line);

/** The worker's end of the report channel: appends each report to the channel
    folder's report file with one write, at once, so that a crash right after
    loses none of them.
*/
class ReportWriter final
{
public:
    explicit ReportWriter (const juce::File& channelFolder);

    bool openedOk() const
    {
        return stream.openedOk();
    }

    void write (const Report& report);

private:
    juce::FileOutputStream stream;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReportWriter)
};
} // namespace WorkerProtocol
