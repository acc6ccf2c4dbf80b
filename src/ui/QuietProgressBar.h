#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A progress bar that paints only when its value changes.

    juce::ProgressBar looks at its value on a timer for as long as it is shown,
    30 times a second, and repaints on every look once the value reaches 1.0,
    which kept an idle main window busy. This one has no timer: the value
    changes through setProgress, which repaints when what the bar shows changes.
    It draws as the look and feel draws a progress bar, with its percentage,
    and tells accessibility clients its value as juce::ProgressBar does.
*/
class QuietProgressBar final : public juce::ProgressBar
{
public:
    /** Shows the value, which the bar reads and setProgress writes. */
    explicit QuietProgressBar (double& valueToShow);

    /** Sets the value (limited to 0 to 1) and repaints the bar if it changed. */
    void setProgress (double newValue);

private:
    void paint (juce::Graphics& g) override;

    // juce::ProgressBar starts its timer here when the bar is shown.
    void visibilityChanged() override;

    double& value;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuietProgressBar)
};
