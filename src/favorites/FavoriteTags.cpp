/*
 * Walks XML text once from front to back and keeps a stack of the open elements, whose size and
 * top tell whether a start tag is a favorite. Comments, processing instructions, CDATA and a
 * document type are skipped whole, so that a "<" inside them is not taken for a tag. The walk
 * gives a full list or none: text that ends early yields nullopt, not the tags found so far. The
 * two functions at the end prepare a value for such a tag: the first finds a character that
 * escaping cannot help, the second escapes the rest.
 */
#include "FavoriteTags.h"

#include <cstring>

namespace FavoriteTags
{
namespace
{
bool isSpace (char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool startsWith (const char* text, size_t size, size_t position, const char* prefix)
{
    const auto length = std::strlen (prefix);
    return position + length <= size && std::memcmp (text + position, prefix, length) == 0;
}

/** The position just after the first occurrence of terminator at or after position, or size + 1 when there is none. */
size_t skipPast (const char* text, size_t size, size_t position, const char* terminator)
{
    const auto length = std::strlen (terminator);

    for (; position + length <= size; ++position)
        if (std::memcmp (text + position, terminator, length) == 0)
            return position + length;

    // One more than size, because a terminator at the very end rightly gives size itself. For
    // "<!-- a" (6 bytes) the result is 7, which locate turns into nullopt.
    return size + 1;
}

bool nameIs (const char* text, size_t start, size_t end, const char* name)
{
    const auto length = std::strlen (name);
    return end - start == length
           && juce::String (juce::CharPointer_UTF8 (text + start), length).equalsIgnoreCase (name);
}

// Attribute names must match in their exact case, unlike the element names in nameIs: IMAGE="..."
// is not the image attribute.
bool nameIsExactly (const char* text, size_t start, size_t end, const char* name)
{
    const auto length = std::strlen (name);
    return end - start == length && std::memcmp (text + start, name, length) == 0;
}

enum class Kind
{
    other,
    group
};
} // namespace

std::optional<std::vector<Tag>> locate (const char* text, size_t size)
{
    std::vector<Tag> tags;
    std::vector<Kind> open;
    auto groupIndex = -1;
    // Positions still count from the first byte of text, so a mark's three bytes are included in
    // them.
    size_t position = startsWith (text, size, 0, "\xef\xbb\xbf") ? 3 : 0;

    for (;;)
    {
        while (position < size && text[position] != '<')
            ++position;

        if (position >= size)
            break;

        // The longer openers are tested before "<!", which matches them too. Each search starts
        // behind the opener, so the dashes of "<!-->" do not also close the comment.
        if (startsWith (text, size, position, "<?"))
            position = skipPast (text, size, position + 2, "?>");
        else if (startsWith (text, size, position, "<!--"))
            position = skipPast (text, size, position + 4, "-->");
        else if (startsWith (text, size, position, "<![CDATA["))
            position = skipPast (text, size, position + 9, "]]>");
        else if (startsWith (text, size, position, "<!"))
        {
            // A document type declaration, with its internal subset in brackets.
            auto brackets = 0;
            ++position;

            while (++position < size)
            {
                // A ">" inside the brackets ends an inner declaration, not the document type
                // itself.
                if (text[position] == '[')
                    ++brackets;
                else if (text[position] == ']')
                    --brackets;
                else if (text[position] == '>' && brackets <= 0)
                    break;
            }

            // Steps past the ">". Without one, position goes from size to size + 1 and the check
            // at the end of the loop rejects the text.
            ++position;
        }
        else if (startsWith (text, size, position, "</"))
        {
            if (open.empty())
                return std::nullopt;

            // The end tag's name is not compared with the start tag's; the walk needs just the
            // depth.
            open.pop_back();
            position = skipPast (text, size, position + 2, ">");

            if (open.empty())
                return position <= size ? std::optional (tags) : std::nullopt; // the document element has ended
        }
        else
        {
            auto cursor = position + 1;
            const auto nameStart = cursor;

            while (cursor < size && ! isSpace (text[cursor]) && text[cursor] != '/' && text[cursor] != '>')
                ++cursor;

            const auto nameEnd = cursor;

            if (nameEnd == nameStart)
                return std::nullopt;

            Tag tag;
            tag.start = position;
            tag.attributesEnd = nameEnd;
            auto selfClosing = false;

            for (;;)
            {
                while (cursor < size && isSpace (text[cursor]))
                    ++cursor;

                if (cursor >= size)
                    return std::nullopt;

                if (text[cursor] == '>')
                    break;

                if (text[cursor] == '/')
                {
                    if (cursor + 1 >= size || text[cursor + 1] != '>')
                        return std::nullopt;

                    selfClosing = true;
                    ++cursor;
                    break;
                }

                const auto attributeStart = cursor;

                while (cursor < size && ! isSpace (text[cursor]) && text[cursor] != '=' && text[cursor] != '/'
                       && text[cursor] != '>')
                    ++cursor;

                const auto attributeEnd = cursor;

                while (cursor < size && isSpace (text[cursor]))
                    ++cursor;

                if (attributeEnd == attributeStart || cursor >= size || text[cursor] != '=')
                    return std::nullopt;

                ++cursor;

                while (cursor < size && isSpace (text[cursor]))
                    ++cursor;

                if (cursor >= size || (text[cursor] != '"' && text[cursor] != '\''))
                    return std::nullopt;

                const auto quote = text[cursor];
                const auto valueStart = ++cursor;

                // The value ends at the quote that opened it, so a ">", a "/" or the other quote
                // inside it is plain text.
                while (cursor < size && text[cursor] != quote)
                    ++cursor;

                if (cursor >= size)
                    return std::nullopt;

                if (! tag.hasImage && nameIsExactly (text, attributeStart, attributeEnd, "image"))
                {
                    tag.hasImage = true;
                    tag.imageStart = valueStart;
                    tag.imageEnd = cursor;
                    tag.imageQuote = quote;
                }

                tag.quote = quote;
                // In <kvrpreset file="a"/> the closing quote is byte 18, so attributesEnd is 19
                // and a new attribute lands before the "/>".
                tag.attributesEnd = ++cursor;
            }

            // The element itself is not on the stack yet: depth is 0 for the document element, 1
            // for a group and 2 for a favorite.
            const auto depth = open.size();
            const auto isGroup = depth == 1 && nameIs (text, nameStart, nameEnd, "kvrgroup");

            // An empty, self-closing group counts too, which keeps the index equal to the group's
            // position among the parsed groups.
            if (isGroup)
                ++groupIndex;

            if (depth == 2 && open.back() == Kind::group && nameIs (text, nameStart, nameEnd, "kvrpreset"))
            {
                tag.groupIndex = groupIndex;
                tags.push_back (tag);
            }

            if (selfClosing && depth == 0)
                return tags; // a document element without children

            // A self-closing element has no end tag that would pop it again.
            if (! selfClosing)
                open.push_back (isGroup ? Kind::group : Kind::other);

            position = cursor + 1;
        }

        if (position > size)
            return std::nullopt;
    }

    return std::nullopt; // the document element never ended
}

juce::String findCharacterXmlCannotHold (const juce::String& value)
{
    for (auto character : value)
    {
        // The gap from 0xd800 to 0xdfff leaves out the surrogates, which are not characters of
        // their own.
        const auto allowed = character == '\t' || character == '\n' || character == '\r'
                             || (character >= 0x20 && character < 0xd800) || (character >= 0xe000 && character < 0xfffe)
                             || (character >= 0x10000 && character <= 0x10ffff);

        // Padded to four digits: character 1 becomes "U+0001".
        if (! allowed)
            return "U+" + juce::String::toHexString ((int) character).toUpperCase().paddedLeft ('0', 4);
    }

    return {};
}

juce::String escapeAttributeValue (const juce::String& value, char quote)
{
    juce::String escaped;
    escaped.preallocateBytes (value.getNumBytesAsUTF8() + 16);

    // Each character is replaced once, so the "&" of a reference just written is not escaped
    // again.
    for (auto character : value)
    {
        switch (character)
        {
            case '&':
                escaped << "&amp;";
                break;
            case '<':
                escaped << "&lt;";
                break;
            case '>':
                escaped << "&gt;";
                break;
            case '"':
                escaped << (quote == '"' ? "&quot;" : "\"");
                break;
            case '\'':
                escaped << (quote == '\'' ? "&apos;" : "'");
                break;
            default:
                // A raw tab or line break in an attribute value is read back as a space under
                // XML's rules; a reference such as &#10; keeps it.
                if (character < 0x20)
                    escaped << "&#" << (int) character << ";";
                else
                    escaped << juce::String::charToString (character);
        }
    }

    return escaped;
}
} // namespace FavoriteTags
