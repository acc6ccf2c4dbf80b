#pragma once

#include <juce_core/juce_core.h>

/** Reading the small text files that the tool shares with the host. */
namespace TextFiles
{
/** The text of bytes read from a file (UTF-8, or UTF-16 with a byte-order
    mark), with every character in its shortest UTF-8 form. JUCE keeps a
    character written in a longer ("overlong") form as the bytes it was given
    but measures the string by the shortest forms, so a later copy of part of
    it would write past the end of the copy.
*/
juce::String decode (const juce::MemoryBlock& bytes);

/** The decoded text of a file's first maxBytes; empty when it cannot be read.
    Sets wholeFileRead (when given) to whether nothing was left unread.
*/
juce::String read (const juce::File& file, size_t maxBytes, bool* wholeFileRead = nullptr);
} // namespace TextFiles
