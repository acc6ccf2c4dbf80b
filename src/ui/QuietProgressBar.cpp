/*
 * Shows a number that the caller owns, writing it and asking for a repaint only when a new value
 * differs from the one held.
 */
#include "QuietProgressBar.h"

QuietProgressBar::QuietProgressBar (double& valueToShow)
    : juce::ProgressBar (valueToShow)
    , value (valueToShow)
{
}

void QuietProgressBar::setProgress (double newValue)
{
    // Limited before the comparison, so that 1.2 on a full bar counts as no change.
    newValue = juce::jlimit (0.0, 1.0, newValue);

    if (newValue == value)
        return;

    value = newValue;
    repaint();

    if (auto* handler = getAccessibilityHandler())
        handler->notifyAccessibilityEvent (juce::AccessibilityEvent::valueChanged);
}

void QuietProgressBar::paint (juce::Graphics& g)
{
    getLookAndFeel().drawProgressBar (g, *this, getWidth(), getHeight(), value,
                                      juce::String (juce::roundToInt (value * 100.0)) + "%");
}

void QuietProgressBar::visibilityChanged() {}
