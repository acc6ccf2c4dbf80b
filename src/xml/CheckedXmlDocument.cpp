#include "CheckedXmlDocument.h"

#include <cstdint>

namespace
{
using CharPointer = juce::String::CharPointerType;

/** The characters of tag and attribute names, as juce::XmlDocument takes them. */
bool isIdentifierChar (juce::juce_wchar c) noexcept
{
    static const juce::uint32 legalChars[] = { 0, 0x7ff6000, 0x87fffffe, 0x7fffffe, 0 };

    if ((int) c >= 0 && (int) c < (int) juce::numElementsInArray (legalChars) * 32)
        return (legalChars[c >> 5] & (juce::uint32) (1 << (c & 31))) != 0;

    return juce::CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == '-' || c == ':' || c == '.';
}

CharPointer findEndOfToken (CharPointer p) noexcept
{
    while (isIdentifierChar (*p))
        ++p;

    return p;
}

/** Whether the text is UTF-8 as JUCE's strings need it: every lead byte has
    the continuation bytes it announces, and every character is in its shortest
    form.
    JUCE's UTF-8 pointer steps over as many bytes as a lead byte announces
    without looking at them, but decodes and counts characters stopping at the
    first byte that does not continue; where the two differ, the parser's
    positions disagree and it can step over the end of its text. And a string
    that holds a character in a longer form than it needs (an "overlong" form
    such as C0 80 for a NUL) is measured by the length of the shortest form but
    copied byte for byte, which writes past the end of the copy.
*/
bool isUtf8ThatJuceReadsSafely (const char* text)
{
    for (auto* p = reinterpret_cast<const unsigned char*> (text); *p != 0;)
    {
        const auto byte = *p++;

        // A continuation byte with no lead before it: JUCE's pointer steps back
        // over such bytes further than it stepped forward.
        if ((byte & 0xc0) == 0x80)
            return false;

        // Two-byte forms of ASCII characters.
        if (byte == 0xc0 || byte == 0xc1)
            return false;

        // Three- and four-byte forms of characters that fit in fewer bytes.
        if ((byte == 0xe0 && *p < 0xa0) || (byte == 0xf0 && *p < 0x90))
            return false;

        const auto announced = byte >= 0xf0 ? 3 : byte >= 0xe0 ? 2 : byte >= 0xc0 ? 1 : 0;

        for (int i = 0; i < announced; ++i)
            if ((*p++ & 0xc0) != 0x80)
                return false;
    }

    return true;
}

/** Walks the text exactly as juce::XmlDocument's parser does, without building
    anything, and counts how deep its recursion goes. The parser goes on after
    most errors, and its depth there counts as well; so the steps below follow
    the parser's own, step by step, including its handling of broken input.
    Each part of the text is passed over once.
*/
class ParserWalk final
{
public:
    enum class Verdict
    {
        readable,
        tooDeep,
        endsInsideCharacterReference,
        refersBeyondUnicode,
        usesDeclaredEntities,
        loopsWithoutEnd
    };

    Verdict walkDocument (CharPointer text)
    {
        input = text;

        if (input.isEmpty() || ! readHeader() || ! readDocumentType())
            return verdict; // the parser stops before any element

        readElements (0, false);
        return verdict;
    }

private:
    enum class Tag
    {
        none,
        empty,
        open
    };

    bool stopped() const noexcept
    {
        return verdict != Verdict::readable;
    }

    juce::juce_wchar readNextChar() noexcept
    {
        const auto c = input.getAndAdvance();

        if (c == 0)
        {
            outOfData = true;
            --input;
        }

        return c;
    }

    bool readHeader()
    {
        skipNextWhiteSpace();

        if (juce::CharacterFunctions::compareUpTo (input, juce::CharPointer_ASCII ("<?xml"), 5) == 0)
        {
            const auto headerEnd = juce::CharacterFunctions::find (input, juce::CharPointer_ASCII ("?>"));

            if (headerEnd.isEmpty())
                return false;

            input = headerEnd + 2;
            skipNextWhiteSpace();
        }

        return true;
    }

    bool readDocumentType()
    {
        if (juce::CharacterFunctions::compareUpTo (input, juce::CharPointer_ASCII ("<!DOCTYPE"), 9) != 0)
            return true;

        input += 9;
        const auto start = input;

        for (int open = 1; open > 0;)
        {
            const auto c = readNextChar();

            if (outOfData)
                return false;

            if (c == '<')
                ++open;
            else if (c == '>')
                --open;
        }

        // Only entities declared here expand to more than their own name (the
        // files that a document type names are not opened: see MemoryInputSource).
        declaresEntities = juce::String (start, input - 1).containsIgnoreCase ("<!entity");
        return true;
    }

    void skipNextWhiteSpace()
    {
        for (;;)
        {
            input.incrementToEndOfWhitespace();

            if (input.isEmpty())
            {
                outOfData = true;
                return;
            }

            if (*input != '<')
                return;

            if (input[1] == '!' && input[2] == '-' && input[3] == '-')
            {
                input += 4;
                const auto close = input.indexOf (juce::CharPointer_ASCII ("-->"));

                if (close < 0)
                {
                    outOfData = true;
                    return;
                }

                input += close + 3;
                continue;
            }

            if (input[1] == '?')
            {
                input += 2;
                const auto close = input.indexOf (juce::CharPointer_ASCII ("?>"));

                if (close < 0)
                {
                    outOfData = true;
                    return;
                }

                input += close + 2;
                continue;
            }

            return;
        }
    }

    /** JUCE writes a character beyond Unicode (above U+10FFFF) into a string
        with a broken UTF-8 lead byte, which later copies measure wrongly and
        write past their end: a reference to one refuses the document.
    */
    void refuseBeyondUnicode (std::int64_t charCode)
    {
        if ((juce::uint32) charCode > 0x10ffff)
        {
            verdict = Verdict::refersBeyondUnicode;
            outOfData = true;
        }
    }

    /** The parser's entity reader. Returns the expansion of a name that is
        not predefined (the name itself, as no document type declares
        entities); an empty string for every other reference.
    */
    juce::String readEntity()
    {
        ++input;

        for (const auto* predefined : { "amp;", "quot;", "apos;", "lt;", "gt;" })
        {
            const auto length = (int) std::strlen (predefined);

            if (input.compareIgnoreCaseUpTo (juce::CharPointer_ASCII (predefined), length) == 0)
            {
                input += length;
                return {};
            }
        }

        if (*input == '#')
        {
            ++input;

            // The parser writes the reference's value as a character whatever
            // it is, also after a broken reference; see refuseBeyondUnicode.
            std::int64_t charCode = 0;

            if (*input == 'x' || *input == 'X')
            {
                ++input;
                int numChars = 0;

                while (input[0] != ';')
                {
                    const auto hexValue = juce::CharacterFunctions::getHexDigitValue (input[0]);

                    if (hexValue < 0 || ++numChars > 8)
                    {
                        // The parser steps over the offending character, even
                        // when it is the end of the text; the walk stops there.
                        if (input[0] == 0)
                        {
                            verdict = Verdict::endsInsideCharacterReference;
                            outOfData = true;
                            return {};
                        }

                        break;
                    }

                    charCode = (charCode << 4) | hexValue;
                    ++input;
                }

                ++input;
            }
            else if (input[0] >= '0' && input[0] <= '9')
            {
                int numChars = 0;

                for (;;)
                {
                    const auto c = input[0];

                    if (c == 0)
                        return {};

                    if (c == ';' || ++numChars > 12)
                        break;

                    charCode = charCode * 10 + ((int) c - '0');
                    ++input;
                }

                ++input;
            }
            else
            {
                return {};
            }

            refuseBeyondUnicode (charCode);
            return {};
        }

        const auto semicolon = input.indexOf ((juce::juce_wchar) ';');

        if (semicolon < 0)
        {
            outOfData = true;
            return {};
        }

        if (declaresEntities)
        {
            verdict = Verdict::usesDeclaredEntities;
            return {};
        }

        const juce::String name (input, (size_t) semicolon);
        input += semicolon + 1;
        return name;
    }

    void readQuotedString()
    {
        const auto quote = readNextChar();

        while (! outOfData)
        {
            const auto c = readNextChar();

            if (c == quote)
                break;

            --input;

            if (c == '&')
            {
                readEntity();

                if (stopped())
                    return;

                continue;
            }

            for (;;)
            {
                const auto character = *input;

                if (character == quote)
                {
                    ++input;
                    return;
                }

                if (character == '&')
                    break;

                if (character == 0)
                {
                    outOfData = true;
                    break;
                }

                ++input;
            }
        }
    }

    /** The parser's element reader up to the point where it would read the children. */
    Tag readTag()
    {
        skipNextWhiteSpace();

        if (outOfData || *input != '<')
            return Tag::none;

        ++input;
        auto endOfToken = findEndOfToken (input);

        if (endOfToken == input)
        {
            skipNextWhiteSpace();
            endOfToken = findEndOfToken (input);

            if (endOfToken == input)
                return Tag::none;
        }

        input = endOfToken;

        for (;;)
        {
            skipNextWhiteSpace();
            const auto c = *input;

            if (c == '/' && input[1] == '>')
            {
                input += 2;
                return Tag::empty;
            }

            if (c == '>')
            {
                ++input;
                return Tag::open;
            }

            if (! isIdentifierChar (c))
                return Tag::empty;

            input = findEndOfToken (input);
            skipNextWhiteSpace();

            if (readNextChar() != '=')
                return Tag::empty;

            skipNextWhiteSpace();

            if (*input != '"' && *input != '\'')
                return Tag::empty;

            readQuotedString();

            if (stopped())
                return Tag::empty;
        }
    }

    /** One element at depth + 1 (or, with repeat, as many as follow each other,
        as the parser reads the text of an entity), with everything inside.
    */
    void readElements (int depth, bool repeat)
    {
        do
        {
            const auto tag = readTag();

            if (tag == Tag::none || ! enter (depth + 1))
                return;

            if (tag == Tag::open)
                readChildren (depth + 1);
        } while (repeat && ! stopped());
    }

    bool enter (int depth)
    {
        if (depth > CheckedXmlDocument::maxNestingDepth)
            verdict = Verdict::tooDeep;

        return ! stopped();
    }

    /** The parser's loop over an element's children, with its recursion into
        open child elements turned into a depth count.
    */
    void readChildren (const int elementDepth)
    {
        auto depth = elementDepth;

        while (depth >= elementDepth && ! stopped())
        {
            const auto beforeWhiteSpace = input;
            skipNextWhiteSpace();

            if (outOfData)
            {
                --depth;
                continue;
            }

            if (*input == '<')
            {
                if (input[1] == '/')
                {
                    const auto closeTag = input.indexOf ((juce::juce_wchar) '>');

                    if (closeTag >= 0)
                        input += closeTag + 1;

                    --depth;
                    continue;
                }

                if (input[1] == '!'
                    && juce::CharacterFunctions::compareUpTo (input + 2, juce::CharPointer_ASCII ("[CDATA["), 7) == 0)
                {
                    skipCData();
                    continue;
                }

                const auto tag = readTag();

                if (tag == Tag::none)
                    --depth;
                else if (enter (depth + 1) && tag == Tag::open)
                    ++depth;

                continue;
            }

            input = beforeWhiteSpace;

            if (! readText (depth))
                --depth;
            else if (input == beforeWhiteSpace)
                // Text that stops at once where skipping white space did not
                // (a processing instruction followed by text): the parser
                // comes back to the same place for ever.
                verdict = Verdict::loopsWithoutEnd;
        }
    }

    void skipCData()
    {
        input += 9;

        for (;;)
        {
            const auto c = *input;

            if (c == 0)
            {
                outOfData = true;
                return;
            }

            if (c == ']' && input[1] == ']' && input[2] == '>')
            {
                input += 3;
                return;
            }

            ++input;
        }
    }

    /** A run of text among an element's children. False where the parser
        leaves the element's loop.
    */
    bool readText (int depth)
    {
        for (;;)
        {
            const auto c = *input;

            if (c == '<')
            {
                if (input[1] == '!' && input[2] == '-' && input[3] == '-')
                {
                    input += 4;
                    const auto close = input.indexOf (juce::CharPointer_ASCII ("-->"));

                    if (close < 0)
                    {
                        outOfData = true;
                        return false;
                    }

                    input += close + 3;
                    continue;
                }

                return true;
            }

            if (c == 0)
            {
                outOfData = true;
                return false;
            }

            if (c == '&')
            {
                const auto expansion = readEntity();

                if (stopped())
                    return false;

                // The parser reads the elements in an expansion that begins
                // with '<' as children of the current element. An expansion
                // holds no ';', so it cannot expand further.
                if (expansion.startsWithChar ('<') && expansion[1] != 0)
                {
                    const auto savedInput = input;
                    const auto savedOutOfData = outOfData;

                    input = expansion.getCharPointer();
                    outOfData = false;
                    readElements (depth, true);

                    input = savedInput;
                    outOfData = savedOutOfData;

                    if (stopped())
                        return false;
                }

                continue;
            }

            while (*input != '<' && *input != '&' && *input != 0)
                ++input;

            if (*input == 0)
            {
                outOfData = true;
                return false;
            }
        }
    }

    CharPointer input{ nullptr };
    bool outOfData = false;
    bool declaresEntities = false;
    Verdict verdict = Verdict::readable;
};

/** Serves the bytes already read to the parser; nothing beside the document is opened. */
class MemoryInputSource final : public juce::InputSource
{
public:
    MemoryInputSource (const void* dataToUse, size_t numBytes)
        : data (dataToUse)
        , size (numBytes)
    {
    }

    juce::InputStream* createInputStream() override
    {
        return new juce::MemoryInputStream (data, size, false);
    }

    juce::InputStream* createInputStreamFor (const juce::String&) override
    {
        return nullptr;
    }

    juce::int64 hashCode() const override
    {
        return (juce::int64) size;
    }

private:
    const void* data;
    size_t size;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MemoryInputSource)
};
} // namespace

CheckedXmlDocument::CheckedXmlDocument (const juce::File& fileToRead)
    : file (fileToRead)
{
}

CheckedXmlDocument::CheckedXmlDocument (const juce::MemoryBlock& bytes)
    : bytesToRead (bytes)
    , readsFile (false)
{
}

juce::String CheckedXmlDocument::findReasonToRefuse (juce::String::CharPointerType text)
{
    if (! isUtf8ThatJuceReadsSafely (text.getAddress()))
        return "is not valid UTF-8";

    switch (ParserWalk().walkDocument (text))
    {
        case ParserWalk::Verdict::readable:
            return {};
        case ParserWalk::Verdict::tooDeep:
            return "nested deeper than " + juce::String (maxNestingDepth) + " levels";
        case ParserWalk::Verdict::endsInsideCharacterReference:
            return "ends inside a character reference";
        case ParserWalk::Verdict::refersBeyondUnicode:
            return "refers to a character beyond Unicode";
        case ParserWalk::Verdict::usesDeclaredEntities:
            return "uses entities that its document type declares";
        case ParserWalk::Verdict::loopsWithoutEnd:
            return "would keep the parser in a loop without end";
    }

    return {};
}

std::unique_ptr<juce::XmlElement> CheckedXmlDocument::getDocumentElement()
{
    refused = false;
    lastError.clear();

    juce::MemoryOutputStream data;

    if (! readsFile)
        data.write (bytesToRead.getData(), bytesToRead.getSize());
    else if (const auto in = file.createInputStream())
        data.writeFromInputStream (*in, -1);

    const auto size = data.getDataSize();

    // The parser takes its text from the bytes in this same way.
    if (size > 2)
    {
        data.writeByte (0);
        const auto* text = static_cast<const char*> (data.getData());

        const auto reason =
            juce::CharPointer_UTF16::isByteOrderMarkBigEndian (text)
                    || juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (text)
                ? findReasonToRefuse (data.toString().getCharPointer())
                : findReasonToRefuse (CharPointer (juce::CharPointer_UTF8::isByteOrderMark (text) ? text + 3 : text));

        if (reason.isNotEmpty())
        {
            refused = true;
            lastError = reason;
            return {};
        }
    }

    juce::XmlDocument document (juce::String{});
    document.setInputSource (new MemoryInputSource (data.getData(), size));

    auto root = document.getDocumentElement();
    lastError = document.getLastParseError();
    return root;
}
