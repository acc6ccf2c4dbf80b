#pragma once

#include <juce_core/juce_core.h>

/** What other processes show and run: the windows of a run's worker, which
    shows each plugin's editor, and the workers themselves.
*/
namespace testing_support
{
/** Whether a top-level window with exactly this title is shown on the screen,
    by any process: a worker shows each plugin's editor in a window titled with
    the plugin's name.
*/
bool isWindowShown (const juce::String& title);

/** How many worker processes of the tool run on this machine now. */
int countWorkerProcesses();
} // namespace testing_support
