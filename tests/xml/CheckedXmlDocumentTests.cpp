/*
 * Checks that CheckedXmlDocument refuses XML that would harm JUCE's parser and lets other text
 * through. Two tests call findReasonToRefuse directly, through reasonFor for JUCE strings and
 * reasonForBytes for raw bytes, where an empty answer means acceptance. The third writes files and
 * reads them back through a CheckedXmlDocument, so decoding takes part too. Nesting cases are
 * built at the limit and one level past it, and depthOf measures the tree that the parser returns,
 * which holds the check's count against the parser's own.
 */
#include "support/Sandbox.h"
#include "xml/CheckedXmlDocument.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
constexpr auto limit = CheckedXmlDocument::maxNestingDepth;
// The number is written out here and not built from limit, so the two constants have to be kept in
// agreement by hand.
const juce::String tooDeep = "nested deeper than 256 levels";

juce::String repeated (const juce::String& text, int times)
{
    return juce::String::repeatedString (text, times);
}

/** The nesting depth of a parsed tree, the element itself being level 1. */
int depthOf (const juce::XmlElement& element)
{
    // Stays 0 for an element without child elements, which makes a leaf level 1. In
    // <a><b/><c><d/></c></a>, b and d give 1, c gives 2 and a gives 3.
    auto deepest = 0;

    // JUCE keeps text as child nodes of its own, so without the test for text elements <a>x</a>
    // would count as two levels.
    for (auto* child : element.getChildIterator())
        if (! child->isTextElement())
            deepest = juce::jmax (deepest, depthOf (*child));

    return deepest + 1;
}

// Gives an empty string when the text is accepted. The pointer leads into text's own storage, so
// it is used only while the caller's string lives.
juce::String reasonFor (const juce::String& text)
{
    return CheckedXmlDocument::findReasonToRefuse (text.getCharPointer());
}

/** The check on raw bytes, which need not be valid UTF-8, as a file's bytes are checked. */
juce::String reasonForBytes (const std::string& bytes)
{
    // The text ends at the first zero byte, because only a pointer is passed on. A case therefore
    // cannot hold a plain NUL; the one about a NUL spells it as the two bytes c0 80.
    return CheckedXmlDocument::findReasonToRefuse (juce::CharPointer_UTF8 (bytes.c_str()));
}

// One kind of markup, with a builder that is called for limit and for limit + 1. A new case has to
// grow by exactly one level when depth grows by one, and any wrapper element counts: those that
// start with <r> repeat the inner element only depth - 1 times.
struct DepthCase
{
    const char* syntax;
    std::function<juce::String (int depth)> makeDocument; // a document that the parser reads as depth levels
};

/** Documents whose depth a counter of '<' and '>' would get wrong, and a few
    that the parser reads differently from what they seem to say.
*/
const DepthCase depthCases[] = {
    { "plain elements", [] (int depth) { return repeated ("<a>", depth) + repeated ("</a>", depth); } },
    { "empty elements as the deepest level and as many siblings",
      [] (int depth) { return repeated ("<a>", depth - 1) + repeated ("<b />", 50) + repeated ("</a>", depth - 1); } },
    { "a declaration, comments and processing instructions holding tags",
      [] (int depth)
      {
          // At depth 2 this text holds <a> eleven times, five before the first element and three
          // in each repetition, yet only two are elements. Each inner processing instruction is
          // followed directly by a tag, since text after it would bring a refusal for another
          // reason.
          return "<?xml version=\"1.0\"?><!-- <a><a> --><?pi <a><a><a>?>" + repeated ("<a><!-- <a> --><?x <a>?>", depth)
                 + repeated ("</a>", depth);
      } },
    { "CDATA sections holding tags",
      [] (int depth) { return repeated ("<a><![CDATA[<a><a>]]>", depth) + repeated ("</a>", depth); } },
    { "attribute values holding < and > in both quotes", [] (int depth)
      { return repeated ("<a x=\"<a><a>\" y='>>' z = \"&lt;a&gt;\">", depth) + repeated ("</a>", depth); } },
    { "a document type with brackets and tags", [] (int depth)
      { return "<!DOCTYPE a [<!ELEMENT a ANY><!-- <a> -->]>" + repeated ("<a>", depth) + repeated ("</a>", depth); } },
    { "text with entities and closing tags that name nothing",
      [] (int depth) { return repeated ("<a>x &amp; &#60;a&#x3e; y", depth) + repeated ("</>", depth); } },
    { "elements that an undeclared entity's name holds, which the parser reads",
      [] (int depth) { return "<r>&" + repeated ("<a>", depth - 1) + repeated ("</a>", depth - 1) + ";</r>"; } },
    { "a quote after an attribute's equals sign that the parser does not take for a quote", [] (int depth)
      { return "<r><a x= y\"" + repeated ("<b>", depth - 1) + repeated ("</b>", depth - 1) + "\"></a></r>"; } },
    { "a tag that breaks off, after which the parser goes on",
      [] (int depth) { return "<r><a !>" + repeated ("<b>", depth - 1) + repeated ("</b>", depth - 1) + "</r>"; } },
};
} // namespace

// Each syntax is tried on both sides of the limit, so a count that is off by a single level fails:
// too high and the first document is refused, too low and the second is accepted.
TEST (CheckedXmlDocument, CountsNestingAsTheParserDoesWhateverTheSyntax)
{
    for (const auto& c : depthCases)
    {
        SCOPED_TRACE (c.syntax);

        const auto atLimit = c.makeDocument (limit);
        EXPECT_EQ (reasonFor (atLimit), juce::String());

        // The parser reads the document at the limit as that deep, so the case
        // tests what it claims (some of them leave the parser with an error).
        juce::XmlDocument document (atLimit);
        document.setEmptyTextElementsIgnored (true);

        // The parser gives a null root when it ends with an error. The depth is then not compared,
        // and such a case rests on the two answers of the check alone.
        if (const auto root = document.getDocumentElement())
        {
            EXPECT_EQ (depthOf (*root), limit);
        }

        // The same markup with one more level must be refused for its depth and for no other
        // reason, hence the comparison with the whole text.
        EXPECT_EQ (reasonFor (c.makeDocument (limit + 1)), tooDeep);
    }
}

// Rows with an empty reason must be accepted. They sit beside refused ones to mark where a rule
// begins: &#x10FFFF; and &#1114111; pass, while &#x110000; and &#1114112; do not.
TEST (CheckedXmlDocument, RefusesWhatWouldHarmTheParser)
{
    // The text is a std::string because many rows are deliberately not valid UTF-8, which a
    // juce::String is expected to hold. The rows of 100000 levels also require the check itself to
    // return an answer at such a depth.
    const struct
    {
        const char* situation;
        std::string text;
        juce::String reason;
    } cases[] = {
        { "100000 levels", repeated ("<a>", 100000).toStdString(), tooDeep },
        { "100000 levels in attribute-heavy tags", repeated ("<a b=\"1\" c='2'>", 100000).toStdString(), tooDeep },
        { "a hexadecimal character reference at the end of the text", "<a>&#x", "ends inside a character reference" },
        { "... in an attribute value", "<a b=\"&#x", "ends inside a character reference" },
        { "an entity that a document type declares", "<!DOCTYPE r [<!ENTITY e \"<a/>\">]><r>&e;</r>",
          "uses entities that its document type declares" },
        { "an entity that expands itself", "<!DOCTYPE r [<!ENTITY x \"&ax;\">]><r a=\"&x;\"/>",
          "uses entities that its document type declares" },
        { "a complete hexadecimal reference", "<a>&#x3c;</a>", {} },
        { "a character cut short at the end", "<a>x\xf0\x9f\x98", "is not valid UTF-8" },
        { "a Latin-1 letter before a closing tag", "<a>J\xf6rg</a>", "is not valid UTF-8" },
        { "invalid bytes before a closing tag's end", "<a><b>\xff\xff</b\xff\xff\xff\xff>", "is not valid UTF-8" },
        { "a complete four-byte character at the end", "<a>\xf0\x9f\x98\x80", {} },
        { "a stray continuation byte", "<a>\x80</a>", "is not valid UTF-8" },
        { "a stray continuation byte in a document type", "<!DOCTYPE\xbe<", "is not valid UTF-8" },
        // JUCE measures a character by its shortest form but copies the bytes.
        { "a NUL in two bytes", "<a b=\"\xc0\x80\"/>", "is not valid UTF-8" },
        { "an ASCII letter in two bytes", "<a>\xc1\x81</a>", "is not valid UTF-8" },
        { "a two-byte character in three bytes", "<a>\xe0\x9f\xbf</a>", "is not valid UTF-8" },
        { "a three-byte character in four bytes", "<a>\xf0\x8d\x96\x93</a>", "is not valid UTF-8" },
        // A reference's value is written as a character, whatever it is.
        { "a hexadecimal reference beyond Unicode", "<a>&#x110000;</a>", "refers to a character beyond Unicode" },
        { "a decimal reference beyond Unicode in an attribute", "<a b='&#1114112;'/>",
          "refers to a character beyond Unicode" },
        { "a reference cut off after eight digits", "<a>&#xAC00000000;</a>", "refers to a character beyond Unicode" },
        { "the last character of Unicode", "<a>&#x10FFFF;&#1114111;</a>", {} },
        { "the smallest three- and four-byte characters", "<a>\xe0\xa0\x80\xf0\x90\x80\x80</a>", {} },
        { "a processing instruction followed by text in an element", "<a><?pi x?>text</a>",
          "would keep the parser in a loop without end" },
        { "a processing instruction followed by an element", "<a><?pi x?><b/></a>", {} },
        { "an entity beside a document type that declares none", "<!DOCTYPE r [<!ELEMENT r ANY>]><r>&e;</r>", {} },
        { "a parameter entity", "<!DOCTYPE r [<!entity % p \"x\"> %p;]><r a='&p;'/>",
          "uses entities that its document type declares" },
        { "an undeclared entity without a document type", "<r>&e;</r>", {} },
        { "an empty document type", "<!DOCTYPE ><r>&e;</r>", {} },
        { "empty text", "", {} },
        { "not XML", "just text", {} },
    };

    // EXPECT_EQ lets the loop go on after a failure, so one run reports every row that is wrong,
    // each by its situation.
    for (const auto& c : cases)
        EXPECT_EQ (reasonForBytes (c.text), c.reason) << c.situation;
}

// Goes through real files to cover what the pointer-based tests leave out: byte-order marks,
// UTF-16, a missing file, and the difference between a refusal and an ordinary parse error.
TEST (CheckedXmlDocument, ReadsFilesAsTheParserDoesAndRefusesWithTheReason)
{
    testing_support::Sandbox sandbox;
    const auto file = sandbox.getHome().getChildFile ("document.xml");
    // One level past the limit but otherwise well formed, so depth is the only ground for refusing
    // it.
    const auto deep = repeated ("<a>", limit + 1) + repeated ("</a>", limit + 1);
    const auto atLimit = repeated ("<a>", limit) + repeated ("</a>", limit);

    // The rows share one file, and each write replaces what the row before left there. A row with
    // refused false and an error is one that the parser itself fails to read.
    const struct
    {
        const char* situation;
        std::function<bool()> write;
        bool refused;
        juce::String error;
    } cases[] = {
        { "UTF-8", [&] { return file.replaceWithText (atLimit); }, false, {} },
        { "too deep", [&] { return file.replaceWithText (deep); }, true, tooDeep },
        { "too deep after a UTF-8 byte-order mark",
          [&] { return file.replaceWithText (juce::String::fromUTF8 ("\xef\xbb\xbf") + deep); }, true, tooDeep },
        { "too deep in UTF-16 with a byte-order mark", [&] { return file.replaceWithText (deep, true, true); }, true,
          tooDeep },
        { "at the limit in UTF-16", [&] { return file.replaceWithText (atLimit, true, true); }, false, {} },
        { "not XML", [&] { return file.replaceWithText ("<a><b>"); }, false, "unmatched tags" },
        { "missing", [&] { return file.deleteFile(); }, false, "not enough input" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.situation);
        // Stops the whole test on failure, because the checks below would otherwise read the
        // content of the previous row.
        ASSERT_TRUE (c.write());

        // A new object for each row, made after the write, so that no error or refusal carries
        // over from the row before.
        CheckedXmlDocument document (file);
        const auto root = document.getDocumentElement();

        EXPECT_EQ (document.wasRefused(), c.refused);
        EXPECT_EQ (document.getLastParseError(), c.error);
        // A root must come back exactly when no error is expected, which covers refusals and parse
        // errors alike.
        EXPECT_EQ (root != nullptr, c.error.isEmpty());

        if (root != nullptr)
        {
            // Only the two rows at the limit get here, in UTF-8 and in UTF-16, so this shows that
            // no level is lost in decoding.
            EXPECT_EQ (depthOf (*root), limit);
        }
    }
}
