/*
 * Builds preset files for tests as XML: a painter state becomes bytes, then tagged base64 text,
 * then the memoryBlock attribute of the root element.
 */
#include "PresetFiles.h"

#include "painter/PainterState.h"

namespace testing_support
{
bool writePresetFile (const juce::File& file, const juce::String& pluginPath, const juce::String& pluginName,
                      const juce::String& memoryBlock)
{
    juce::XmlElement root ("preset");
    root.setAttribute ("pluginPath", pluginPath);
    root.setAttribute ("pluginName", pluginName);

    // Without a state the attribute is left out, not written empty.
    if (memoryBlock.isNotEmpty())
        root.setAttribute ("memoryBlock", memoryBlock);

    return file.getParentDirectory().createDirectory().wasOk() && root.writeTo (file);
}

juce::String makeMemoryBlockText (const juce::MemoryBlock& state)
{
    // toBase64Encoding puts the byte count and a dot first, so a 3-byte state begins "VC2!.3.".
    return "VC2!." + state.toBase64Encoding();
}

juce::String makePainterMemoryBlockText (juce::uint32 bandColour, juce::uint32 editorPercent)
{
    const auto bytes = painter_state::makeStateBytes (bandColour, editorPercent);
    return makeMemoryBlockText (juce::MemoryBlock (bytes.data(), bytes.size()));
}
} // namespace testing_support
