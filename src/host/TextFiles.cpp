/*
 * Turns file bytes into JUCE strings and back. The one-argument decode leaves the choice of
 * encoding to JUCE, and read feeds it the start of a file. A caller that must work on pieces of a
 * file asks detectEncoding once for the whole, then passes the answer to the other decode and to
 * encode for each piece. Nothing is kept between calls.
 */
#include "TextFiles.h"

namespace
{
juce::juce_wchar fromWindows1252 (juce::uint8 byte)
{
    return juce::CharacterFunctions::getUnicodeCharFromWindows1252Codepage (byte);
}

bool toWindows1252 (juce::juce_wchar character, juce::uint8& byte)
{
    // Searches the decoding table backwards, so both directions agree: U+20AC is found at byte
    // 0x80. The lowest byte wins if several give the same character; byte is left alone when none
    // does.
    for (int candidate = 0; candidate < 256; ++candidate)
    {
        if (fromWindows1252 ((juce::uint8) candidate) == character)
        {
            byte = (juce::uint8) candidate;
            return true;
        }
    }

    return false;
}
} // namespace

juce::String TextFiles::decode (const juce::MemoryBlock& bytes)
{
    // JUCE reads the byte after the data when nothing follows a byte-order
    // mark: the copy given to it ends with a NUL that is not part of the text.
    juce::MemoryBlock terminated (bytes);
    terminated.append ("", 1);

    const auto asRead = juce::String::createStringFromData (terminated.getData(), (int) bytes.getSize());
    // Rebuilds the string from its code points, which writes each in its shortest form: an "A"
    // kept as the bytes C1 81 comes out as the single byte 41.
    return juce::String (asRead.toUTF32());
}

juce::String TextFiles::read (const juce::File& file, size_t maxBytes, bool* wholeFileRead)
{
    // Set before the file is opened, so a file that cannot be opened gives empty text with the
    // flag still true.
    if (wholeFileRead != nullptr)
        *wholeFileRead = true;

    juce::FileInputStream stream (file);

    if (! stream.openedOk())
        return {};

    juce::MemoryBlock bytes;
    stream.readIntoMemoryBlock (bytes, (juce::pointer_sized_int) maxBytes);

    // A file of exactly maxBytes counts as read whole; one byte more makes this false.
    if (wholeFileRead != nullptr)
        *wholeFileRead = stream.isExhausted();

    return decode (bytes);
}

TextFiles::Encoding TextFiles::detectEncoding (const juce::MemoryBlock& bytes)
{
    const auto* data = static_cast<const juce::uint8*> (bytes.getData());
    const auto size = bytes.getSize();

    // The size is tested before the bytes, so an empty or one-byte block is never read past its
    // end.
    if (size >= 2 && data[0] == 0xff && data[1] == 0xfe)
        return Encoding::utf16LittleEndian;

    if (size >= 2 && data[0] == 0xfe && data[1] == 0xff)
        return Encoding::utf16BigEndian;

    const auto skip = size >= 3 && juce::CharPointer_UTF8::isByteOrderMark (data) ? (size_t) 3 : (size_t) 0;

    // The test that juce::String::createStringFromData makes before it falls back to Windows-1252.
    return size < 2 || juce::CharPointer_UTF8::isValidString ((const char*) data + skip, (int) (size - skip))
               ? Encoding::utf8
               : Encoding::windows1252;
}

juce::String TextFiles::getName (Encoding encoding)
{
    switch (encoding)
    {
        case Encoding::utf8:
            return "UTF-8";
        case Encoding::utf16LittleEndian:
        case Encoding::utf16BigEndian:
            return "UTF-16";
        case Encoding::windows1252:
            return "Windows-1252";
    }

    return {};
}

juce::String TextFiles::decode (const void* data, size_t size, Encoding encoding)
{
    const auto* bytes = static_cast<const juce::uint8*> (data);

    if (encoding == Encoding::utf8)
    {
        // Through decode, for the shortest forms; a mark of UTF-8 that opens
        // the text is no character of it.
        const auto skip = size >= 3 && juce::CharPointer_UTF8::isByteOrderMark (bytes) ? 3u : 0u;
        return decode (juce::MemoryBlock (bytes + skip, size - skip));
    }

    juce::String text;

    if (encoding == Encoding::windows1252)
    {
        for (size_t i = 0; i < size; ++i)
            text += juce::String::charToString (fromWindows1252 (bytes[i]));

        return text;
    }

    const auto bigEndian = encoding == Encoding::utf16BigEndian;
    juce::MemoryBlock units;

    // An odd byte at the end is dropped: 5 bytes give the units at 0 and 2.
    for (size_t i = 0; i + 1 < size; i += 2)
    {
        // Built by value and stored in the machine's own byte order, which CharPointer_UTF16
        // reads: 20 AC big-endian and AC 20 little-endian both give 0x20AC.
        const auto unit = (juce::uint16) (bigEndian ? (bytes[i] << 8) | bytes[i + 1] : bytes[i] | (bytes[i + 1] << 8));
        units.append (&unit, sizeof (unit));
    }

    // The pointer carries no length, so this zero unit is what ends the text, also when there were
    // no units.
    const juce::uint16 terminator = 0;
    units.append (&terminator, sizeof (terminator));
    return juce::String (
        juce::CharPointer_UTF16 (static_cast<const juce::CharPointer_UTF16::CharType*> (units.getData())));
}

bool TextFiles::encode (const juce::String& text, Encoding encoding, juce::MemoryBlock& out)
{
    out.reset();

    if (encoding == Encoding::utf8)
    {
        out.append (text.toRawUTF8(), text.getNumBytesAsUTF8());
        return true;
    }

    // Bytes gather here and reach out only after the last character, so a failure half-way leaves
    // out empty.
    juce::MemoryOutputStream stream;

    if (encoding == Encoding::windows1252)
    {
        for (auto character : text)
        {
            juce::uint8 byte = 0;

            if (! toWindows1252 (character, byte))
                return false;

            stream.writeByte ((char) byte);
        }

        out = stream.getMemoryBlock();
        return true;
    }

    const auto bigEndian = encoding == Encoding::utf16BigEndian;
    const auto writeUnit = [&] (juce::uint32 unit)
    {
        stream.writeByte ((char) (bigEndian ? unit >> 8 : unit & 0xff));
        stream.writeByte ((char) (bigEndian ? unit & 0xff : unit >> 8));
    };

    for (auto character : text)
    {
        const auto code = (juce::uint32) character;

        // Characters above 0xFFFF take two units. For U+1F600 the remainder is 0xF600: its top
        // bits, 0x3D, give D83D and its low ten, 0x200, give DE00.
        if (code >= 0x10000)
        {
            writeUnit (0xd800 + ((code - 0x10000) >> 10));
            writeUnit (0xdc00 + ((code - 0x10000) & 0x3ff));
        }
        else
        {
            writeUnit (code);
        }
    }

    out = stream.getMemoryBlock();
    return true;
}
