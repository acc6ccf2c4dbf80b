#include "PresetInfo.h"

#include "xml/XmlReader.h"

namespace
{
/** The characters of the encoding's own alphabet; whitespace between them is skipped. */
bool isEncodingCharacter (juce::juce_wchar c)
{
    return c == '.' || c == '+' || juce::CharacterFunctions::isLetterOrDigit (c);
}

/** Decodes the text form of a MemoryBlock ("<byte count>.<characters>") as
    MemoryBlock::fromBase64Encoding does, but only text that is what
    toBase64Encoding writes: otherwise the block is empty, the problem says
    why, and no garbled bytes (or an allocation of any size the text names)
    ever reach a plugin.
*/
juce::MemoryBlock decodeState (const juce::String& encoded, juce::String& problem)
{
    const auto dot = encoded.indexOfChar ('.');

    if (dot < 0)
    {
        problem = "no byte count";
        return {};
    }

    const auto countText = encoded.substring (0, dot);

    if (countText.isEmpty() || ! countText.containsOnly ("0123456789") || countText.length() > 15)
    {
        problem = "the byte count \"" + countText + "\" is not a number";
        return {};
    }

    juce::int64 numCharacters = 0;

    for (auto p = encoded.getCharPointer() + (dot + 1); ! p.isEmpty(); ++p)
    {
        if (juce::CharacterFunctions::isWhitespace (*p))
            continue;

        if (! isEncodingCharacter (*p))
        {
            problem = "a character outside the encoding: '" + juce::String::charToString (*p) + "'";
            return {};
        }

        ++numCharacters;
    }

    const auto byteCount = countText.getLargeIntValue();

    if (byteCount > (numCharacters * 6 + 7) / 8)
    {
        problem = "the byte count " + countText + " is more than the text holds";
        return {};
    }

    juce::MemoryBlock block;
    block.fromBase64Encoding (encoded);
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

    // Opened first, so that a file that cannot be read is not reported as one
    // that does not parse (the parser sees both as no input).
    if (juce::FileInputStream readable (presetFile); readable.failedToOpen())
    {
        info.errorMessage = "Failed to read preset file: " + readable.getStatus().getErrorMessage();
        return info;
    }

    const auto document = XmlReader::read (presetFile);
    const auto& root = document.element;

    if (root == nullptr)
    {
        info.errorMessage = "Failed to parse XML: " + document.error;
        return info;
    }

    info.pluginPath = root->getStringAttribute ("pluginPath");
    info.pluginName = root->getStringAttribute ("pluginName");

    const auto memoryBlock = root->getStringAttribute ("memoryBlock");

    if (memoryBlock.containsChar ('.'))
        info.stateData = decodeState (memoryBlock.fromFirstOccurrenceOf (".", false, false), info.stateProblem);
    else if (memoryBlock.isNotEmpty())
        info.stateProblem = "no state after the prefix";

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
