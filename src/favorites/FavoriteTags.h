#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

/** Where the favorites of a favorites document lie in its UTF-8 text: the start
    tag of every kvrpreset element that is a child of a kvrgroup child of the
    document element, in document order, with the byte ranges needed to insert or
    replace its "image" attribute without touching any other byte.

    The locator only finds positions; what the document means is decided by
    XmlReader, and FavoritesDocument compares both before it edits anything.
*/
namespace FavoriteTags
{
struct Tag
{
    /** Position among the document element's kvrgroup children, from 0. */
    int groupIndex = 0;

    /** The tag's "<". */
    size_t start = 0;

    /** Just after the tag's last attribute value (or its name): where an added attribute goes. */
    size_t attributesEnd = 0;

    /** The quote character of the tag's last attribute ('"' when it has none). */
    char quote = '"';

    /** The bytes between the quotes of the first "image" attribute, and its quote. */
    bool hasImage = false;
    size_t imageStart = 0, imageEnd = 0;
    char imageQuote = '"';
};

/** The favorites' start tags of text (UTF-8, optionally after a byte-order
    mark), or nothing when the text is not laid out as a well-formed document
    that the locator can walk.
*/
std::optional<std::vector<Tag>> locate (const char* text, size_t size);

/** The first character of value that an XML 1.0 document cannot hold, even
    as a character reference (a control character other than tab, line feed
    and carriage return, U+FFFE or U+FFFF), as "U+XXXX"; empty when there is none.
*/
juce::String findCharacterXmlCannotHold (const juce::String& value);

/** value written for an attribute quoted with quote: markup characters, the
    quote itself and line breaks and tabs as references.
*/
juce::String escapeAttributeValue (const juce::String& value, char quote);
} // namespace FavoriteTags
