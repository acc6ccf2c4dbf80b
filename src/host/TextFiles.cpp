#include "TextFiles.h"

juce::String TextFiles::decode (const juce::MemoryBlock& bytes)
{
    // JUCE reads the byte after the data when nothing follows a byte-order
    // mark: the copy given to it ends with a NUL that is not part of the text.
    juce::MemoryBlock terminated (bytes);
    terminated.append ("", 1);

    const auto asRead = juce::String::createStringFromData (terminated.getData(), (int) bytes.getSize());
    return juce::String (asRead.toUTF32());
}

juce::String TextFiles::read (const juce::File& file, size_t maxBytes, bool* wholeFileRead)
{
    if (wholeFileRead != nullptr)
        *wholeFileRead = true;

    juce::FileInputStream stream (file);

    if (! stream.openedOk())
        return {};

    juce::MemoryBlock bytes;
    stream.readIntoMemoryBlock (bytes, (juce::pointer_sized_int) maxBytes);

    if (wholeFileRead != nullptr)
        *wholeFileRead = stream.isExhausted();

    return decode (bytes);
}
