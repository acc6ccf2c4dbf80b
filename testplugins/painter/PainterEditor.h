#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class PainterProcessor;

/** Paints the fixed picture of PainterPicture.h with the processor's band
    colour, scaled to the editor's size that the processor's state sets, and
    repaints when that colour changes. Scales with the host's scale factor as
    JUCE's editors do.
*/
class PainterEditor final : public juce::AudioProcessorEditor, private juce::ChangeListener
{
public:
    explicit PainterEditor (PainterProcessor& processorToShow);
    ~PainterEditor() override;

    void paint (juce::Graphics& g) override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    PainterProcessor& painter;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PainterEditor)
};
