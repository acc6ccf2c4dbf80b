#include "PresetInfo.h"

#include "xml/CheckedXmlDocument.h"

namespace
{
/** The decoder skips characters outside this range, so only these carry bits. */
bool isDecodedCharacter (juce::juce_wchar c)
{
    return c >= '+' && c <= 'z';
}

/** Decodes the text form of a MemoryBlock ("<byte count>.<characters>") as
    MemoryBlock::fromBase64Encoding does, except that a byte count that is
    negative or larger than the characters can carry gives an empty block
    instead of an allocation of that size.
*/
juce::MemoryBlock decodeState (const juce::String& encoded)
{
    const auto dot = encoded.indexOfChar ('.');

    if (dot < 0)
        return {};

    // The same reading of the count as the decoder's own.
    const auto byteCount = encoded.substring (0, dot).getIntValue();

    size_t numCharacters = 0;

    for (auto p = encoded.getCharPointer() + (dot + 1); ! p.isEmpty(); ++p)
        if (isDecodedCharacter (*p))
            ++numCharacters;

    const auto maxBytes = (numCharacters * 6 + 7) / 8;

    if (byteCount < 0 || (size_t) byteCount > maxBytes)
        return {};

    juce::MemoryBlock block;
    block.fromBase64Encoding (encoded); // its result is not needed: what it leaves in the block is used
    return block;
}
} // namespace

PresetInfo readPresetFile (const juce::File& presetFile)
{
    PresetInfo info;
    info.presetName = presetFile.getFileNameWithoutExtension();

    if (! presetFile.existsAsFile())
    {
        info.pluginName = info.presetName;
        info.resolveByName = true;
        info.isValid = true;
        return info;
    }

    CheckedXmlDocument document (presetFile);
    const auto root = document.getDocumentElement();

    if (root == nullptr)
    {
        info.errorMessage = "Failed to parse XML: " + document.getLastParseError();
        return info;
    }

    info.pluginPath = root->getStringAttribute ("pluginPath");
    info.pluginName = root->getStringAttribute ("pluginName");

    const auto memoryBlock = root->getStringAttribute ("memoryBlock");

    if (memoryBlock.containsChar ('.'))
        info.stateData = decodeState (memoryBlock.fromFirstOccurrenceOf (".", false, false));

    if (info.pluginPath.isNotEmpty())
    {
        info.isShellPlugin =
            info.pluginPath.indexOfIgnoreCase ("WaveShell") >= 0 || info.pluginPath.indexOfIgnoreCase ("Waves") >= 0;
    }
    else
    {
        info.resolveByName = true;

        if (info.pluginName.isEmpty())
            info.pluginName = info.presetName;
    }

    info.isValid = true;
    return info;
}
