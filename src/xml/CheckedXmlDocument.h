#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** Reads one XML file the way juce::XmlDocument reads it, after a check in one
    linear pass over the same text that refuses what would harm the parser:

    - elements nested deeper than maxNestingDepth levels (the parser recurses
      once per level and would run out of stack),
    - text that is not valid UTF-8, or ends inside a "&#x" character
      reference (the parser would read past the end of its text),
    - characters in a longer UTF-8 form than they need, and character
      references beyond Unicode (JUCE's strings would hold bytes that their
      copies measure wrongly, writing past their end),
    - a processing instruction followed by text inside an element (the
      parser would loop for ever),
    - references to entities in a document whose document type declares
      entities (their expansion can recurse without end).

    A refused document is handled as one that failed to parse: no element, and
    getLastParseError() names the reason. Every reader of the host's documents
    (favorites, presets, the plugin cache) goes through this class.
*/
class CheckedXmlDocument final
{
public:
    /** Far above anything the host writes (its documents are three or four levels deep). */
    static constexpr int maxNestingDepth = 256;

    explicit CheckedXmlDocument (const juce::File& file);

    /** Reads bytes already in memory, exactly as a file holding them is read. */
    explicit CheckedXmlDocument (const juce::MemoryBlock& bytes);

    /** Reads the whole file, checks it and parses it. Null when the file is
        refused, cannot be read or is not XML.
    */
    std::unique_ptr<juce::XmlElement> getDocumentElement();

    /** Why the last getDocumentElement gave no element: the reason for refusing
        the document, or the parser's own error text.
    */
    const juce::String& getLastParseError() const noexcept
    {
        return lastError;
    }

    /** Whether the last getDocumentElement refused the document before parsing it. */
    bool wasRefused() const noexcept
    {
        return refused;
    }

    /** The check alone: the reason to refuse the text that starts at text and
        ends at its first null character, or an empty string when the parser
        may read it. The text is what juce::XmlDocument parses: the file's bytes
        as UTF-8 after any byte-order mark, or the file converted to a string
        when it begins with a UTF-16 byte-order mark.
    */
    static juce::String findReasonToRefuse (juce::String::CharPointerType text);

private:
    juce::File file;
    juce::MemoryBlock bytesToRead;
    bool readsFile = true;
    juce::String lastError;
    bool refused = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CheckedXmlDocument)
};
