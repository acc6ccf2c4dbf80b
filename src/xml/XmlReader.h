#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** Reads XML documents with expat into juce::XmlElement trees. Every reader of
    the host's documents (favorites, presets, the plugin cache) goes through it.

    The document's bytes are read in their own encoding: UTF-16 when they begin
    with a UTF-16 byte-order mark (whatever the declaration says), otherwise the
    encoding that the XML declaration names (UTF-8, UTF-16, ISO-8859-1 or
    US-ASCII), UTF-8 without one.

    Besides documents that are not well-formed, it refuses:
    - elements nested deeper than maxNestingDepth levels,
    - bytes that are not characters of the document's encoding, or an encoding
      that expat does not read,
    - character references to characters that XML does not allow, such as
      the control characters that some writers put there as "&#1;",
    - a document type that declares entities, and references to entities that
      are not declared (the five predefined entities and character references
      are read as usual); nothing outside the document is ever loaded.

    The tree is the one juce::XmlDocument builds by default: text between tags
    becomes one text element (XmlElement::createTextElement), comments left
    out, unless it is whitespace only; each CDATA section is a text element of
    its own.
*/
namespace XmlReader
{
/** Far above anything the host writes (its documents are three or four levels deep). */
constexpr int maxNestingDepth = 256;

enum class Problem
{
    none,
    malformed,         ///< not well-formed XML
    tooDeep,           ///< refused: nested deeper than maxNestingDepth
    usesEntities,      ///< refused: declares entities, or refers to undeclared ones
    wrongEncoding,     ///< refused: bytes that its encoding does not allow, or an encoding expat does not read
    forbiddenCharacter ///< refused: a character reference to a character that XML does not allow (&#1;)
};

struct Result
{
    /** The document element; null when the document was not read. */
    std::unique_ptr<juce::XmlElement> element;

    /** Why there is no element, in words for the log; empty when there is one. */
    juce::String error;

    Problem problem = Problem::none;

    /** The encoding that the XML declaration names, as written there; empty without one. */
    juce::String declaredEncoding;

    /** True when the document was turned down as harmful or misencoded rather than malformed. */
    bool wasRefused() const noexcept
    {
        return problem != Problem::none && problem != Problem::malformed;
    }
};

/** Reads a document from bytes in memory. */
Result read (const juce::MemoryBlock& bytes);

/** Reads the whole file; one that cannot be read is read as empty. */
Result read (const juce::File& file);
} // namespace XmlReader
