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

/** The ways decode reads a file's bytes as characters. */
enum class Encoding
{
    utf8,
    utf16LittleEndian,
    utf16BigEndian,
    windows1252 ///< a one-byte text that is not UTF-8
};

/** The encoding decode reads these bytes in: UTF-16 after its byte-order mark,
    UTF-8 (with or without its mark) when the bytes are UTF-8, and otherwise
    Windows-1252.
*/
Encoding detectEncoding (const juce::MemoryBlock& bytes);

/** The name of an encoding, for the log. */
juce::String getName (Encoding encoding);

/** Bytes in the given encoding (without a byte-order mark) as text, the way
    decode reads a whole file in that encoding.
*/
juce::String decode (const void* data, size_t size, Encoding encoding);

/** text in the given encoding, without a byte-order mark. False, leaving out
    empty, when the encoding cannot hold one of its characters.
*/
bool encode (const juce::String& text, Encoding encoding, juce::MemoryBlock& out);
} // namespace TextFiles
