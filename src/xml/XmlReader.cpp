#include "XmlReader.h"

#include <expat.h>

#include <algorithm>
#include <string>
#include <vector>

namespace XmlReader
{
namespace
{
struct ParserDeleter
{
    void operator() (XML_Parser parser) const noexcept
    {
        XML_ParserFree (parser);
    }
};

using ParserPointer = std::unique_ptr<XML_ParserStruct, ParserDeleter>;

juce::String describeError (XML_Parser parser, XML_Error code)
{
    return juce::String (XML_ErrorString (code)) + " at line "
           + juce::String ((juce::int64) XML_GetCurrentLineNumber (parser)) + ", column "
           + juce::String ((juce::int64) XML_GetCurrentColumnNumber (parser));
}

bool startsWithUtf16ByteOrderMark (const unsigned char* data, size_t size) noexcept
{
    return size >= 2 && ((data[0] == 0xff && data[1] == 0xfe) || (data[0] == 0xfe && data[1] == 0xff));
}

/** Whether a well-formed UTF-8 character in its shortest form starts at data. */
bool startsUtf8Character (const unsigned char* data, size_t available) noexcept
{
    const auto lead = data[0];

    if (lead < 0x80)
        return true;

    const size_t extra = (lead & 0xe0) == 0xc0 ? 1 : (lead & 0xf0) == 0xe0 ? 2 : (lead & 0xf8) == 0xf0 ? 3 : 0;

    if (extra == 0 || available <= extra)
        return false;

    juce::uint32 code = lead & (0x3fu >> extra);

    for (size_t i = 1; i <= extra; ++i)
    {
        if ((data[i] & 0xc0) != 0x80)
            return false;

        code = (code << 6) | (data[i] & 0x3fu);
    }

    const juce::uint32 smallest[] = { 0, 0x80, 0x800, 0x10000 };
    return code >= smallest[extra] && code <= 0x10ffff && (code < 0xd800 || code > 0xdfff);
}

/** Whether a UTF-16 character, a lone surrogate being none, starts at data. */
bool startsUtf16Character (const unsigned char* data, size_t available, bool littleEndian) noexcept
{
    const auto unitAt = [&] (size_t i)
    { return littleEndian ? data[i] | (data[i + 1] << 8) : (data[i] << 8) | data[i + 1]; };

    if (available < 2)
        return false;

    const auto unit = unitAt (0);

    if (unit >= 0xdc00 && unit <= 0xdfff)
        return false;

    if (unit >= 0xd800 && unit <= 0xdbff)
        return available >= 4 && unitAt (2) >= 0xdc00 && unitAt (2) <= 0xdfff;

    return true;
}

/** Builds the tree from expat's callbacks, keeping one element pointer per open
    level, so that the depth of the document costs no stack.

    XmlElement::addChildElement walks the whole list of children to append one,
    so a long list built that way costs time in the square of its length. The
    children of the open elements wait here instead, in document order, and each
    element takes its own when it ends, prepended from the last to the first:
    prepending costs the same however many children there are already.
    Attributes go in through setAttribute, which walks the element's attributes
    (JUCE offers no other way to add one); that is per element, whatever the
    document's size.
*/
class TreeBuilder final
{
public:
    explicit TreeBuilder (XML_Parser parserToUse)
        : parser (parserToUse)
    {
        XML_SetUserData (parser, this);
        XML_SetElementHandler (parser, startElement, endElement);
        XML_SetCharacterDataHandler (parser, characterData);
        XML_SetCdataSectionHandler (parser, startCdata, endCdata);
        XML_SetXmlDeclHandler (parser, xmlDeclaration);
        XML_SetEntityDeclHandler (parser, entityDeclaration);
        XML_SetSkippedEntityHandler (parser, skippedEntity);

        // Without an external entity handler expat loads nothing from outside
        // the document; parameter entities are never expanded either.
        XML_SetParamEntityParsing (parser, XML_PARAM_ENTITY_PARSING_NEVER);
    }

    std::unique_ptr<juce::XmlElement> root;
    juce::String declaredEncoding;
    Problem refusal = Problem::none;
    juce::String refusalReason;

private:
    static TreeBuilder& of (void* userData)
    {
        return *static_cast<TreeBuilder*> (userData);
    }

    void refuse (Problem problem, const juce::String& reason)
    {
        refusal = problem;
        refusalReason = reason;
        XML_StopParser (parser, XML_FALSE);
    }

    bool stopped() const noexcept
    {
        return refusal != Problem::none;
    }

    /** Adds the text gathered since the last tag to the open element: always
        for a CDATA section, otherwise unless it is whitespace only.
    */
    void addPendingText (bool isCdata)
    {
        if (! open.empty() && (isCdata || ! pendingText.empty()))
        {
            const auto content = juce::String::fromUTF8 (pendingText.data(), (int) pendingText.size());

            if (isCdata || content.containsNonWhitespaceChars())
                waitingChildren.emplace_back (juce::XmlElement::createTextElement (content));
        }

        pendingText.clear();
    }

    static void XMLCALL startElement (void* userData, const XML_Char* name, const XML_Char** attributes)
    {
        auto& builder = of (userData);

        if (builder.stopped())
            return;

        if ((int) builder.open.size() >= maxNestingDepth)
        {
            builder.refuse (Problem::tooDeep, "nested deeper than " + juce::String (maxNestingDepth) + " levels");
            return;
        }

        builder.addPendingText (false);
        auto element = std::make_unique<juce::XmlElement> (juce::String::fromUTF8 (name));

        for (auto** attribute = attributes; *attribute != nullptr; attribute += 2)
            element->setAttribute (juce::Identifier (juce::String::fromUTF8 (attribute[0])),
                                   juce::String::fromUTF8 (attribute[1]));

        auto* added = element.get();

        if (builder.open.empty())
            builder.root = std::move (element);
        else
            builder.waitingChildren.push_back (std::move (element));

        builder.open.push_back ({ added, builder.waitingChildren.size() });
    }

    /** Hands the innermost open element the children that wait for it. */
    void adoptWaitingChildren()
    {
        const auto& level = open.back();

        for (auto i = waitingChildren.size(); i > level.firstWaitingChild; --i)
            level.element->prependChildElement (waitingChildren[i - 1].release());

        waitingChildren.resize (level.firstWaitingChild);
    }

    static void XMLCALL endElement (void* userData, const XML_Char*)
    {
        auto& builder = of (userData);

        if (builder.stopped() || builder.open.empty())
            return;

        builder.addPendingText (false);
        builder.adoptWaitingChildren();
        builder.open.pop_back();
    }

    static void XMLCALL characterData (void* userData, const XML_Char* text, int length)
    {
        auto& builder = of (userData);

        if (! builder.stopped())
            builder.pendingText.append (text, (size_t) length);
    }

    static void XMLCALL startCdata (void* userData)
    {
        of (userData).addPendingText (false);
    }

    static void XMLCALL endCdata (void* userData)
    {
        of (userData).addPendingText (true);
    }

    static void XMLCALL xmlDeclaration (void* userData, const XML_Char*, const XML_Char* encoding, int)
    {
        if (encoding != nullptr)
            of (userData).declaredEncoding = juce::String::fromUTF8 (encoding);
    }

    static void XMLCALL entityDeclaration (void* userData, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                                           const XML_Char*, const XML_Char*, const XML_Char*)
    {
        auto& builder = of (userData);

        if (! builder.stopped())
            builder.refuse (Problem::usesEntities,
                            "declares entities in its document type at line "
                                + juce::String ((juce::int64) XML_GetCurrentLineNumber (builder.parser)));
    }

    static void XMLCALL skippedEntity (void* userData, const XML_Char* name, int)
    {
        auto& builder = of (userData);

        if (! builder.stopped())
            builder.refuse (Problem::usesEntities,
                            "refers to the undeclared entity " + juce::String::fromUTF8 (name) + " at line "
                                + juce::String ((juce::int64) XML_GetCurrentLineNumber (builder.parser)));
    }

    struct OpenElement
    {
        juce::XmlElement* element;
        size_t firstWaitingChild; // its children are waitingChildren from here on
    };

    XML_Parser parser;
    std::vector<OpenElement> open;
    std::vector<std::unique_ptr<juce::XmlElement>> waitingChildren; // of the open elements, in document order
    std::string pendingText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TreeBuilder)
};

/** The name of the encoding that expat read the bytes in, for the log. */
juce::String encodingInUse (const unsigned char* data, size_t size, const juce::String& declared)
{
    if (startsWithUtf16ByteOrderMark (data, size))
        return "UTF-16";

    return declared.equalsIgnoreCase ("US-ASCII") || declared.equalsIgnoreCase ("ISO-8859-1") ? declared.toUpperCase()
                                                                                              : juce::String ("UTF-8");
}

/** Whether expat stopped at bytes that are no character of the encoding in use,
    as opposed to a character that is misplaced in the markup.
*/
bool isEncodingError (XML_Parser parser, XML_Error code, const unsigned char* data, size_t size,
                      const juce::String& encoding)
{
    if (code == XML_ERROR_PARTIAL_CHAR || code == XML_ERROR_UNKNOWN_ENCODING || code == XML_ERROR_INCORRECT_ENCODING)
        return true;

    const auto index = XML_GetCurrentByteIndex (parser);

    if (code != XML_ERROR_INVALID_TOKEN || index < 0 || (size_t) index >= size)
        return false;

    const auto* at = data + index;
    const auto available = size - (size_t) index;

    if (encoding == "UTF-16")
        return ! startsUtf16Character (at, available, data[0] == 0xff);

    if (encoding == "ISO-8859-1")
        return false;

    return encoding == "US-ASCII" ? *at >= 0x80 : ! startsUtf8Character (at, available);
}
} // namespace

Result read (const juce::MemoryBlock& bytes)
{
    const auto* data = static_cast<const unsigned char*> (bytes.getData());
    const auto size = bytes.getSize();

    // A UTF-16 byte-order mark decides over the declaration: documents written
    // as UTF-16 often keep a declaration that names UTF-8.
    ParserPointer parser (XML_ParserCreate (startsWithUtf16ByteOrderMark (data, size) ? "UTF-16" : nullptr));
    Result result;

    if (parser == nullptr)
    {
        result.problem = Problem::malformed;
        result.error = "there is not enough memory to read it";
        return result;
    }

    TreeBuilder builder (parser.get());

    // expat takes the length as an int: larger documents go in parts.
    constexpr size_t largestPart = 1 << 28;
    auto status = XML_STATUS_OK;
    size_t offset = 0;

    do
    {
        const auto length = std::min (largestPart, size - offset);
        offset += length;
        status = XML_Parse (parser.get(), reinterpret_cast<const char*> (data + offset - length), (int) length,
                            offset == size);
    } while (status == XML_STATUS_OK && offset < size);

    result.declaredEncoding = builder.declaredEncoding;

    if (builder.refusal != Problem::none)
    {
        result.problem = builder.refusal;
        result.error = builder.refusalReason;
        return result;
    }

    if (status == XML_STATUS_OK)
    {
        result.element = std::move (builder.root);
        return result;
    }

    const auto code = XML_GetErrorCode (parser.get());
    const auto encoding = encodingInUse (data, size, builder.declaredEncoding);
    const auto hasRoot = builder.root != nullptr;

    if (isEncodingError (parser.get(), code, data, size, encoding))
    {
        const auto namesAnEncoding = code == XML_ERROR_UNKNOWN_ENCODING || code == XML_ERROR_INCORRECT_ENCODING;
        result.problem = Problem::wrongEncoding;
        result.error = (namesAnEncoding ? juce::String() : "is not valid " + encoding + " text: ")
                       + describeError (parser.get(), code);
    }
    else if (code == XML_ERROR_BAD_CHAR_REF)
    {
        result.problem = Problem::forbiddenCharacter;
        result.error = describeError (parser.get(), code);
    }
    else if (code == XML_ERROR_UNDEFINED_ENTITY || code == XML_ERROR_EXTERNAL_ENTITY_HANDLING
             || code == XML_ERROR_RECURSIVE_ENTITY_REF || code == XML_ERROR_ASYNC_ENTITY
             || code == XML_ERROR_AMPLIFICATION_LIMIT_BREACH)
    {
        result.problem = Problem::usesEntities;
        result.error = describeError (parser.get(), code);
    }
    else
    {
        result.problem = Problem::malformed;
        result.error = code == XML_ERROR_TAG_MISMATCH || (code == XML_ERROR_NO_ELEMENTS && hasRoot) ? "unmatched tags"
                       : code == XML_ERROR_NO_ELEMENTS                                              ? "not enough input"
                       : code == XML_ERROR_SYNTAX && ! hasRoot ? "no XML element found"
                                                               : describeError (parser.get(), code);
    }

    return result;
}

Result read (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return read (bytes);
}
} // namespace XmlReader
