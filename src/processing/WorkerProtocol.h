#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <string>

/** How the tool's main process and a worker process talk: the worker's command
    line, and the report lines the worker writes to its standard output.

    A worker makes one favorite's thumbnail: it loads the plugin, restores the
    preset's state, shows the editor, lets it render, captures it and writes the
    thumbnail file. The main process starts it with the command line below
    (never typed by a user) and reads its report, line by line, as it comes.
*/
namespace WorkerProtocol
{
/** The first argument of a worker's command line; nothing else starts a worker. */
inline constexpr const char* commandLineToken = "--thumbnail-worker";

/** How a worker is started: the same for every favorite of a run. */
struct Launch
{
    juce::File hostDataFolder;     // the folder whose cache, exclude list and crash marker it uses
    juce::File jobFile;            // where its job will appear (see writeJobFile)
    int responseLimitSeconds = 30; // each step of plugin code must return within this
    int mainProcessId = 0;         // the worker ends when this process ends
};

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

/** One report line of a worker. */
struct Report
{
    enum class Kind
    {
        log,       // a line for the main window's log
        plugin,    // the plugin being worked on: text is its name, file its file or identifier
        step,      // the plugin's code is about to run: text is what it does ("loading" ...)
        stepDone,  // that code has returned
        hang,      // a step did not return in time; the worker ends at once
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

/** The report that a line (without its newline) holds, or nothing for any
    other output of the worker, such as what its libraries print.
*/
std::optional<Report> decode (const juce::String& line);
} // namespace WorkerProtocol
