#pragma once

// The painter's state as a JUCE host holds it: what juce::VST3PluginFormat's
// instance gives from getStateInformation and takes in setStateInformation, and
// so what a host stores in a preset. It wraps the plugin's own bytes
// (PainterState.h) as the "IComponent" part of a "VST3PluginState" XML
// element, in AudioProcessor::copyXmlToBinary's binary form. For tests, which
// have JUCE; the plugin itself only sees the inner bytes.

#include "PainterState.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace painter_state
{
/** Wraps plugin-side bytes, whatever they are, as a host-side state. */
inline juce::MemoryBlock wrapAsHostState (const std::vector<std::uint8_t>& pluginBytes)
{
    juce::XmlElement state ("VST3PluginState");
    state.createNewChildElement ("IComponent")
        ->addTextElement (juce::MemoryBlock (pluginBytes.data(), pluginBytes.size()).toBase64Encoding());

    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (state, block);
    return block;
}

/** A host-side state that makes the plugin paint its band in the given ARGB colour. */
inline juce::MemoryBlock makeHostStateBlock (std::uint32_t argb)
{
    return wrapAsHostState (makeStateBytes (argb));
}

/** The band colour in a host-side state; false when the block holds none. */
inline bool readHostStateBlock (const juce::MemoryBlock& block, std::uint32_t& argb)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());

    if (xml == nullptr || ! xml->hasTagName ("VST3PluginState"))
        return false;

    const auto* component = xml->getChildByName ("IComponent");
    juce::MemoryBlock componentState;

    if (component == nullptr || ! componentState.fromBase64Encoding (component->getAllSubText()))
        return false;

    // JUCE's plugin wrapper appends data of its own after the plugin's bytes.
    return componentState.getSize() >= stateSize && readStateBytes (componentState.getData(), stateSize, argb);
}
} // namespace painter_state
