#pragma once

#include <juce_core/juce_core.h>

namespace testing_support
{
/** Writes a preset file as the host keeps one: the plugin's path and name, and
    its state (memoryBlock) when given; creates the file's folder. Returns
    whether the file was written.
*/
bool writePresetFile (const juce::File& file, const juce::String& pluginPath, const juce::String& pluginName,
                      const juce::String& memoryBlock = {});

/** A plugin's state as a preset's memoryBlock holds it: a tag, a dot, and the
    state's bytes in base64.
*/
juce::String makeMemoryBlockText (const juce::MemoryBlock& state);

/** The memoryBlock text of a painter test plugin state with that band colour
    and editor size (in percent of its picture's).
*/
juce::String makePainterMemoryBlockText (juce::uint32 bandColour, juce::uint32 editorPercent = 100);
} // namespace testing_support
