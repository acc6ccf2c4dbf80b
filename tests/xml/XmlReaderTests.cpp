/*
 * Checks that XmlReader turns raw bytes or a file into a JUCE element tree, or else gives no tree
 * but a Problem and an error text. Most cases are byte strings passed through readBytes, with
 * repeated, nested and utf16 to build the long or wide ones. Failing documents are compared by
 * problem, refusal and exact message, and readable ones by attribute value, text, depth or against
 * the tree that JUCE's own parser builds. The last test takes the same path from a file on disk.
 */
#include "support/Sandbox.h"
#include "xml/XmlReader.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using Problem = XmlReader::Problem;

constexpr auto limit = XmlReader::maxNestingDepth;
// Compared as a whole with the reader's error, so the number in it has to match limit although
// nothing here ties the two together.
const juce::String tooDeep = "nested deeper than 256 levels";

std::string repeated (const std::string& text, int times)
{
    std::string result;

    for (int i = 0; i < times; ++i)
        result += text;

    return result;
}

// nested (2) gives <a><a></a></a>. The tags are balanced, so a document from here can fail only
// for its depth.
std::string nested (int levels)
{
    return repeated ("<a>", levels) + repeated ("</a>", levels);
}

// The size is passed along with the data, so the zero bytes that fill half of a UTF-16 text do not
// end it.
XmlReader::Result readBytes (const std::string& bytes)
{
    return XmlReader::read (juce::MemoryBlock (bytes.data(), bytes.size()));
}

/** text as UTF-16 with a byte-order mark, in either byte order. */
std::string utf16 (const std::string& asciiText, bool littleEndian)
{
    // The mark comes first in the result, so a piece that is appended to another UTF-16 text must
    // drop it, as the surrogate case does with substr (2).
    std::string bytes = littleEndian ? "\xff\xfe" : "\xfe\xff";

    // Each character becomes a pair: '<' gives 3c 00 in little-endian order and 00 3c in
    // big-endian. The strings are built from character lists because a literal would end at its
    // zero byte. A UTF-8 sequence would be torn into separate characters here, which is why the
    // callers write other characters as references.
    for (auto c : asciiText)
        bytes += littleEndian ? std::string{ c, '\0' } : std::string{ '\0', c };

    return bytes;
}

/** The nesting depth of a tree, the element itself being level 1. */
int depthOf (const juce::XmlElement& element)
{
    auto deepest = 0;

    // Text nodes are passed over because they are children in JUCE's tree too. The document at the
    // limit has CDATA text in its deepest element, which would otherwise add a level.
    for (auto* child : element.getChildIterator())
        if (! child->isTextElement())
            deepest = juce::jmax (deepest, depthOf (*child));

    return deepest + 1;
}
} // namespace

// Separates documents that are refused, for depth, entities, encoding or forbidden characters,
// from those that are merely malformed. The 100000 levels that never close must be reported as too
// deep and not as unmatched tags, so the depth has to be noticed before the end of the text.
TEST (XmlReader, RefusesHarmfulAndMisencodedDocumentsAndNamesTheReason)
{
    const struct
    {
        const char* situation;
        std::string bytes;
        Problem problem;
        juce::String error;
    } cases[] = {
        { "one level past the limit", nested (limit + 1), Problem::tooDeep, tooDeep },
        { "100000 levels that never close", repeated ("<a b=\"1\" c='2'>", 100000), Problem::tooDeep, tooDeep },
        { "past the limit in UTF-16", utf16 (nested (limit + 1), true), Problem::tooDeep, tooDeep },

        { "an entity that the document type declares", "<!DOCTYPE r [<!ENTITY e \"<a/>\">]><r>&e;</r>",
          Problem::usesEntities, "declares entities in its document type at line 1" },
        { "entities that expand a thousandfold each",
          "<!DOCTYPE r [\n<!ENTITY a \"lol\">\n<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n]>\n<r>&b;</r>",
          Problem::usesEntities, "declares entities in its document type at line 2" },
        { "an external entity", "<!DOCTYPE r [<!ENTITY x SYSTEM \"/etc/passwd\">]><r>&x;</r>", Problem::usesEntities,
          "declares entities in its document type at line 1" },
        { "a parameter entity", "<!DOCTYPE r [<!ENTITY % p \"x\"> %p;]><r/>", Problem::usesEntities,
          "declares entities in its document type at line 1" },
        { "an undeclared entity", "<r>\n&e;</r>", Problem::usesEntities, "undefined entity at line 2, column 0" },
        { "an undeclared entity beside an external document type", "<!DOCTYPE r SYSTEM \"r.dtd\"><r>&e;</r>",
          Problem::usesEntities, "refers to the undeclared entity e at line 1" },

        { "a Latin-1 letter in UTF-8", "<a>J\xf6rg</a>", Problem::wrongEncoding,
          "is not valid UTF-8 text: not well-formed (invalid token) at line 1, column 4" },
        { "invalid bytes in an attribute", "<a b=\"\xff\"/>", Problem::wrongEncoding,
          "is not valid UTF-8 text: not well-formed (invalid token) at line 1, column 6" },
        { "a stray continuation byte in a document type", "<!DOCTYPE\xbe<", Problem::wrongEncoding,
          "is not valid UTF-8 text: not well-formed (invalid token) at line 1, column 9" },
        { "a NUL in two bytes", "<a b=\"\xc0\x80\"/>", Problem::wrongEncoding,
          "is not valid UTF-8 text: not well-formed (invalid token) at line 1, column 6" },
        { "a three-byte character in four bytes", "<a>\xf0\x8d\x96\x93</a>", Problem::wrongEncoding,
          "is not valid UTF-8 text: not well-formed (invalid token) at line 1, column 3" },
        { "a character cut short at the end", "<a>x\xf0\x9f\x98", Problem::wrongEncoding,
          "is not valid UTF-8 text: partial character at line 1, column 4" },
        // expat counts a byte-order mark as a column.
        { "a lone low surrogate in UTF-16",
          utf16 ("<a>", true) + std::string ("\x00\xdc", 2) + utf16 ("</a>", true).substr (2), Problem::wrongEncoding,
          "is not valid UTF-16 text: not well-formed (invalid token) at line 1, column 4" },
        { "a byte above 127 in declared US-ASCII", "<?xml version='1.0' encoding='US-ASCII'?>\n<a>J\xc3\xb6rg</a>",
          Problem::wrongEncoding, "is not valid US-ASCII text: not well-formed (invalid token) at line 2, column 4" },
        { "an encoding that expat does not read", "<?xml version='1.0' encoding='KOI8-R'?><a/>", Problem::wrongEncoding,
          "unknown encoding at line 1, column 30" },
        { "UTF-8 bytes declared as UTF-16", "<?xml version='1.0' encoding='UTF-16'?><a/>", Problem::wrongEncoding,
          "encoding specified in XML declaration is incorrect at line 1, column 30" },

        // Malformed documents, which are not refused but fail to read.
        { "empty", "", Problem::malformed, "not enough input" },
        { "a byte-order mark alone", "\xef\xbb\xbf", Problem::malformed, "not enough input" },
        { "not XML", "just text", Problem::malformed, "no XML element found" },
        { "unclosed tags", "<a><b>text", Problem::malformed, "unmatched tags" },
        { "mismatched tags", "<P><C></P>", Problem::malformed, "unmatched tags" },
        { "a document cut off in a tag", "<a><b>x</b", Problem::malformed, "unclosed token at line 1, column 7" },
        { "a document cut off in a character reference", "<a b=\"&#x", Problem::malformed,
          "unclosed token at line 1, column 0" },
        { "a valid character where no name may start", "<a><\xc2\xa0/></a>", Problem::malformed,
          "not well-formed (invalid token) at line 1, column 4" },
        { "a tag that breaks off", "<r><a !></a></r>", Problem::malformed,
          "not well-formed (invalid token) at line 1, column 6" },
        { "a reference beyond Unicode", "<a b='&#1114112;'/>", Problem::forbiddenCharacter,
          "reference to invalid character number at line 1, column 6" },
        { "a reference to a control character", "<a>\n<b c='x&#1;'/></a>", Problem::forbiddenCharacter,
          "reference to invalid character number at line 2, column 7" },
        { "elements inside an entity's name", "<r>&<a></a>;</r>", Problem::malformed,
          "not well-formed (invalid token) at line 1, column 4" },
        { "a second document element", "<a/><b/>", Problem::malformed,
          "junk after document element at line 1, column 4" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.situation);
        const auto result = readBytes (c.bytes);

        // No partial tree may come back, however much was read before the problem.
        EXPECT_EQ (result.element, nullptr);
        EXPECT_EQ (result.problem, c.problem);
        // Holds for this table, in which each row has a problem: malformed is the one kind that
        // does not count as a refusal.
        EXPECT_EQ (result.wasRefused(), c.problem != Problem::malformed);
        EXPECT_EQ (result.error, c.error);
    }
}

// The same value is spelled as UTF-8 bytes, as a Latin-1 byte and as decimal or hexadecimal
// references, and must come out identical each time. For instance, &#9786; and &#x263a; are the
// same character.
TEST (XmlReader, ReadsTheEncodingThatTheBytesDeclare)
{
    const auto cafe = juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9 \xe2\x98\xba"));

    // declaredEncoding is the name as the document writes it, with its case kept, and is empty
    // without a declaration. It need not be the encoding in use: the little-endian UTF-16 row
    // declares UTF-8, is still read by its byte-order mark, and reports UTF-8.
    const struct
    {
        const char* situation;
        std::string bytes;
        juce::String value, declaredEncoding;
    } cases[] = {
        { "UTF-8", "<a n='Caf\xc3\xa9 \xe2\x98\xba'/>", cafe, {} },
        { "UTF-8 after a byte-order mark",
          "\xef\xbb\xbf<?xml version='1.0' encoding='utf-8'?><a n='Caf\xc3\xa9 \xe2\x98\xba'/>", cafe, "utf-8" },
        { "UTF-16 whose declaration names UTF-8",
          utf16 ("<?xml version='1.0' encoding='UTF-8'?><a n='Caf&#233; &#x263a;'/>", true), cafe, "UTF-8" },
        { "big-endian UTF-16", utf16 ("<a n='Caf&#233; &#x263a;'/>", false), cafe, {} },
        { "ISO-8859-1", "<?xml version='1.0' encoding='ISO-8859-1'?><a n='Caf\xe9 &#x263a;'/>", cafe, "ISO-8859-1" },
        { "US-ASCII with references", "<?xml version=\"1.0\" encoding=\"US-ASCII\"?><a n=\"Caf&#233; &#9786;\"/>", cafe,
          "US-ASCII" },
        { "the predefined entities", "<a n=\"&lt;&amp;&gt;&quot;&apos;\"/>", "<&>\"'", {} },
        { "a document type without entities", "<!DOCTYPE a [<!ELEMENT a ANY>]><a n='x'/>", "x", {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.situation);
        const auto result = readBytes (c.bytes);

        // An assertion and not an expectation, because the element is dereferenced below.
        ASSERT_NE (result.element, nullptr) << result.error;
        EXPECT_EQ (result.problem, Problem::none);
        EXPECT_EQ (result.error, juce::String());
        EXPECT_EQ (result.element->getStringAttribute ("n"), c.value);
        EXPECT_EQ (result.declaredEncoding, c.declaredEncoding);
    }
}

// JUCE's parser serves as the reference, so these documents must be ones that it reads correctly
// and finishes. Here the processing instruction inside an element is followed by whitespace and
// another element; text after one is left to the next test.
TEST (XmlReader, BuildsTheTreeThatJuceBuildsWithoutItsWhitespaceText)
{
    const char* documents[] = {
        "<?xml version=\"1.0\"?>\n<!-- before -->\n<root a=\"1\" b='two &amp; three'>\n  <child/>\n  <child "
        "x=\"&#60;\">text &lt;here&gt; <!-- within --> goes on\r\n</child>\n  <?pi data?>\n  "
        "<empty></empty>\n</root>\n",
        "<a>  <![CDATA[ <kept> ]]>  <![CDATA[]]>after<b>one</b>two</a>",
        "<a>\n\t \n</a>",
        "<r><a><x/>1<y k=\"v\"/></a>2<b><z/><w>3</w></b><c/>4</r>",
    };

    for (const auto* text : documents)
    {
        SCOPED_TRACE (text);
        const auto result = readBytes (text);
        // The plain char pointer is taken as ASCII by juce::String, so other characters in these
        // documents have to be written as references.
        const auto expected = juce::parseXML (juce::String (text));

        ASSERT_NE (expected, nullptr);
        ASSERT_NE (result.element, nullptr) << result.error;
        // The false makes the order of attributes count as well. On a mismatch both trees are
        // printed, since the answer alone does not tell where they differ.
        EXPECT_TRUE (result.element->isEquivalentTo (expected.get(), false))
            << result.element->toString().toStdString() << "\nis not\n"
            << expected->toString().toStdString();
    }
}

TEST (XmlReader, ReadsWhatJucesParserCouldNotReadSafely)
{
    // A document at the nesting limit, whatever its markup.
    const auto atLimit =
        readBytes (repeated ("<a x=\"&lt;a>\"><!-- <a> --><![CDATA[<a>]]>", limit) + repeated ("</a>", limit));
    ASSERT_NE (atLimit.element, nullptr) << atLimit.error;
    // Each level also carries <a> in an attribute, a comment and a CDATA section, so a reader that
    // counted tags in the raw text would go past the limit and refuse the document.
    EXPECT_EQ (depthOf (*atLimit.element), limit);

    // Text after a processing instruction in an element.
    const auto afterInstruction = readBytes ("<a><?pi x?>text</a>");
    ASSERT_NE (afterInstruction.element, nullptr) << afterInstruction.error;
    EXPECT_EQ (afterInstruction.element->getAllSubText(), "text");

    // Characters at the ends of Unicode, as references and as bytes.
    const auto extremes = readBytes ("<a>&#x10FFFF;\xe0\xa0\x80\xf0\x90\x80\x80</a>");
    ASSERT_NE (extremes.element, nullptr) << extremes.error;
    // The reference &#x10FFFF; must become the four bytes f4 8f bf bf. The other two characters,
    // U+0800 and U+10000, are the smallest that take three and four bytes, and they pass through
    // unchanged.
    EXPECT_EQ (extremes.element->getAllSubText(),
               juce::String (juce::CharPointer_UTF8 ("\xf4\x8f\xbf\xbf\xe0\xa0\x80\xf0\x90\x80\x80")));
}

// Covers the overload that takes a file, which has to hand on the bytes undecoded for the encoding
// to be recognised.
TEST (XmlReader, ReadsAFileAsItsBytes)
{
    testing_support::Sandbox sandbox;
    const auto file = sandbox.getHome().getChildFile ("document.xml");

    // The two flags write UTF-16 with a byte-order mark. The document has no XML declaration, so
    // the mark is its only sign of the encoding.
    ASSERT_TRUE (file.replaceWithText (juce::String (juce::CharPointer_UTF8 ("<a n=\"\xe2\x98\xba\"/>")), true, true));
    const auto wide = XmlReader::read (file);
    ASSERT_NE (wide.element, nullptr) << wide.error;
    EXPECT_EQ (wide.element->getStringAttribute ("n"), juce::String (juce::CharPointer_UTF8 ("\xe2\x98\xba")));

    ASSERT_TRUE (file.deleteFile());
    // A missing file gives the same error as empty bytes, so callers cannot tell the two apart by
    // the message.
    EXPECT_EQ (XmlReader::read (file).error, "not enough input");
}
