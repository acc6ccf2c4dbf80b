/*
 * Passes stereo audio through and holds two atomics, the band colour and the editor size in
 * percent, that travel between the host's saved bytes and the editor. setStateInformation decodes
 * into locals, checks them, stores both values and then notifies listeners; getStateInformation
 * encodes the same pair again. The audio callback touches neither value.
 */
#include "PainterProcessor.h"

#include "PainterEditor.h"
#include "PainterState.h"
#include "TestPluginReport.h"

// The editor size starts at 100 from its initialiser in the class, so an instance that was never
// given a state saves the short 8-byte form.
PainterProcessor::PainterProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    , bandColour (painter_state::defaultBandColour)
{
    test_plugin_report::reportCreated (JucePlugin_Name);
}

PainterProcessor::~PainterProcessor()
{
    test_plugin_report::reportClosed (JucePlugin_Name);
}

juce::Colour PainterProcessor::getBandColour() const
{
    return juce::Colour (bandColour.load());
}

const juce::String PainterProcessor::getName() const
{
    return JucePlugin_Name;
}

bool PainterProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // Both sides must be stereo, so mono or a disabled bus is refused.
    return layouts.getMainInputChannelSet() == juce::AudioChannelSet::stereo()
           && layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

void PainterProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    test_plugin_report::reportPrepare (JucePlugin_Name, sampleRate, samplesPerBlock);
}

void PainterProcessor::releaseResources() {}

void PainterProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Input and output share the buffer, so passing through means leaving it;
    // only outputs without an input are cleared.
    for (auto channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
        buffer.clear (channel, 0, buffer.getNumSamples());
}

bool PainterProcessor::hasEditor() const
{
    return true;
}

juce::AudioProcessorEditor* PainterProcessor::createEditor()
{
    return new PainterEditor (*this);
}

bool PainterProcessor::acceptsMidi() const
{
    return false;
}

bool PainterProcessor::producesMidi() const
{
    return false;
}

double PainterProcessor::getTailLengthSeconds() const
{
    return 0.0;
}

int PainterProcessor::getNumPrograms()
{
    return 1;
}

int PainterProcessor::getCurrentProgram()
{
    return 0;
}

void PainterProcessor::setCurrentProgram (int) {}

const juce::String PainterProcessor::getProgramName (int)
{
    return "Default";
}

void PainterProcessor::changeProgramName (int, const juce::String&) {}

int PainterProcessor::getEditorPercent() const
{
    // The cast cannot overflow: the value starts at 100 and setStateInformation stores only 1 to
    // 1000.
    return (int) editorPercent.load();
}

void PainterProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // A size of 100 gives 8 bytes; 150 gives 12, the last four being 00 00 00 96 in hex.
    const auto bytes = painter_state::makePluginBytes (bandColour.load(), editorPercent.load());
    destData.replaceAll (bytes.data(), bytes.size());
}

void PainterProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Decoding goes into locals so that a refused state changes nothing: 12 well-formed bytes with
    // a size of 0 do overwrite these copies, but the members keep their values.
    auto argb = bandColour.load();
    auto percent = editorPercent.load();

    // A size of nothing, or one beyond any screen, is no painter state either.
    if (sizeInBytes < 0 || ! painter_state::readPluginBytes (data, (size_t) sizeInBytes, argb, &percent)
        || percent == 0 || percent > 1000)
        return;

    // Both values are stored before the message goes out, so a listener that reads them in its
    // callback finds the new state.
    bandColour.store (argb);
    editorPercent.store (percent);
    bandColourChanged.sendChangeMessage();
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new PainterProcessor();
}
