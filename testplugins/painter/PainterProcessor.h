#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

/** The "Kivrel Test Painter" effect: passes stereo audio through unchanged and
    keeps one colour as its state, which its editor paints as a band.
*/
class PainterProcessor final : public juce::AudioProcessor
{
public:
    PainterProcessor();
    ~PainterProcessor() override;

    juce::Colour getBandColour() const;

    /** The size of the editor, in percent of the picture's (the state sets
        it), at the host's scale of 1.
    */
    int getEditorPercent() const;

    /** Told (asynchronously, on the message thread) when the band colour changes. */
    juce::ChangeBroadcaster bandColourChanged;

    const juce::String getName() const override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    using AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    bool hasEditor() const override;
    juce::AudioProcessorEditor* createEditor() override;

    bool acceptsMidi() const override;
    bool producesMidi() const override;
    double getTailLengthSeconds() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

private:
    std::atomic<juce::uint32> bandColour;
    std::atomic<juce::uint32> editorPercent{ 100 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PainterProcessor)
};
