#pragma once

#include <juce_graphics/juce_graphics.h>

#include <memory>

/** What other processes show and run: the windows of a run's worker, which
    shows each plugin's editor, the workers themselves, and windows that stand
    in for other applications'.
*/
namespace testing_support
{
/** Whether a top-level window with exactly this title is shown on the screen,
    by any process: a worker shows each plugin's editor in a window titled with
    the plugin's name.
*/
bool isWindowShown (const juce::String& title);

/** How many worker processes of the tool run now for the given host data
    folder (on Windows, where other processes' arguments cannot be read: how
    many run at all).
*/
int countWorkerProcesses (const juce::File& hostDataFolder);

/** The process ids of those worker processes. */
juce::Array<int> findWorkerProcesses (const juce::File& hostDataFolder);

/** Whether the process with this id runs (a process that has ended but not
    yet been reaped does not).
*/
bool isProcessRunning (int processId);

/** What the system says of each of these processes now, for a failure's
    message: its state, parent, tracer and threads, or that it has gone.
*/
juce::String describeProcesses (const juce::Array<int>& processIds);

/** The on-screen rectangle of the shown top-level window with exactly this
    title, frame included; empty when there is none.
*/
juce::Rectangle<int> findWindowBounds (const juce::String& title);

/** Moves the shown top-level window with exactly this title so that its
    top-left corner is at that point of the screen, as a user drags it;
    false when there is no such window.
*/
bool moveWindow (const juce::String& title, juce::Point<int> topLeft);

/** A plain top-level window of the test's own, standing in for another
    application's window: one that the user keeps above the others, or an
    ordinary one that comes up when it takes the focus.
*/
class CoveringWindow final
{
public:
    enum class Kind
    {
        keptAbove, // above other windows (topmost on Windows)
        ordinary   // shown where new windows go, not kept above
    };

    CoveringWindow (const juce::String& title, juce::Rectangle<int> bounds, Kind kind = Kind::keptAbove);
    ~CoveringWindow();

    /** Puts it above every other window again, as the user would. */
    void raise();

    /** Takes the keyboard focus, as the user clicking into it would: on
        Windows it becomes the foreground window, which under Wine's virtual
        desktop brings it up over every window on the screen.
    */
    void takeFocus();

private:
    struct Native;
    std::unique_ptr<Native> native;

    JUCE_DECLARE_NON_COPYABLE (CoveringWindow)
};
} // namespace testing_support
