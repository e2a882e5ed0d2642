#include "core/BoundedInput.h"
#include "core/FilePreferenceStore.h"
#include "support/HangGuard.h"
#include "support/MessageLoop.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using TestSupport::ScratchFolder;

namespace
{
juce::String repeated (const char* piece, int count)
{
    return juce::String::repeatedString (piece, count);
}
} // namespace

TEST (BoundedInput, JsonNestingCountsBracketsOutsideStringsOnly)
{
    struct Case
    {
        const char* name;
        juce::String text;
        int maxDepth;
        bool within;
    };

    const Case cases[] = {
        { "flat object", R"({"a": 1, "b": [1, 2]})", 2, true },
        { "one level too deep", R"({"a": [[1]]})", 2, false },
        { "brackets inside a string", R"({"a": "[[[[[[{{{{"})", 1, true },
        { "escaped quote keeps the string open", R"({"a": "\"[[[["})", 1, true },
        { "escaped backslash closes the string", R"(["\\", [[1]]])", 2, false },
        { "closers do not go below zero", "]]]]]]]][[[", 2, false },
        { "200,000 opening brackets", repeated ("[", 200000), 64, false },
        { "64 levels", repeated ("[", 64) + repeated ("]", 64), 64, true },
        { "65 levels", repeated ("[", 65) + repeated ("]", 65), 64, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (BoundedInput::isJsonNestingWithin (c.text, c.maxDepth), c.within) << c.name;
}

TEST (BoundedInput, ParseJsonRefusesDeepTextsBeforeTheParserAndParsesTheRest)
{
    juce::var result;
    const auto deep = BoundedInput::parseJson (repeated ("[", 200000), result);
    EXPECT_TRUE (deep.failed());
    EXPECT_TRUE (deep.getErrorMessage().contains ("64"));
    EXPECT_TRUE (result.isVoid());

    ASSERT_TRUE (BoundedInput::parseJson (R"({"points": [{"x": 1}]})", result).wasOk());
    EXPECT_EQ ((int) result["points"][0]["x"], 1);
}

// Found by fuzzing wave JSON: JUCE reads an integer into 64 bits without a bound, so 2^64 read as 0 and a wave file
// with "x": 18446744073709551616 or "version": 18446744073709551617 was taken as x 0 or version 1.
TEST (BoundedInput, JsonNumbersThatWouldWrapAroundAreRefused)
{
    struct Case
    {
        const char* text;
        bool readable;
    };
    const Case cases[] = {
        { R"({"x": 922337203685477580, "y": -0.800048828125})", true },
        { R"({"x": 18446744073709551616})", false },
        { R"({"version": 18446744073709551617})", false },
        { R"([-9999999999999999999])", false },
        { R"([00000000000000000000000001])", true },
        { R"([1e308, 2.5E-300, 123456789012345678.25])", true },
        { R"([18446744073709551616.5])", false },
        { R"([1e6684570310])", false },
        { R"([1e0000000000000001])", true },
        { R"(["18446744073709551616", "1e6684570310"])", true },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (BoundedInput::areJsonNumbersReadable (c.text, std::strlen (c.text)), c.readable) << c.text;
        juce::var parsed;
        EXPECT_EQ (BoundedInput::parseJson (c.text, parsed).wasOk(), c.readable) << c.text;
    }

    const auto wrapped = juce::String (R"({"version": 1, "waveSize": 8192, "points": [{"x": 18446744073709551616, )")
                         + R"("y": 0.5, "f": 1}]})";
    juce::var parsed;
    EXPECT_TRUE (BoundedInput::parseJson (wrapped, parsed).failed());
}

namespace
{
/** What JUCE's own reader and the system's reader make of a text, as one line each. */
std::pair<juce::String, juce::String> bothReadings (const juce::String& text)
{
    const auto format = juce::XmlElement::TextFormat().withoutHeader();
    const auto juces = juce::parseXML (text);
    std::unique_ptr<juce::XmlElement> ours;
    const auto outcome = BoundedInput::parseXml (text, ours);
    return { juces != nullptr ? juces->toString (format) : "(none)",
             outcome == BoundedInput::XmlOutcome::ok ? ours->toString (format) : "(refused)" };
}
} // namespace

// Whatever the product and JUCE write reads as JUCE's reader reads it: elements, attributes in order, references,
// text runs and CDATA sections, comments and the declaration left out, line ends of text as JUCE makes them.
TEST (BoundedInput, XmlReaderReadsTheProductsAndJucesTextsAsJucesReaderDoes)
{
    // What JUCE's writer makes of every character it escapes, and of text beside elements.
    juce::XmlElement written ("ROOT");
    juce::String every;
    for (juce::juce_wchar c = 1; c < 400; ++c)
        every += juce::String::charToString (c);
    every += juce::String::charToString (0x263a) + juce::String::charToString (0x1f3b5);
    written.setAttribute ("every", every);
    written.setAttribute ("quotes", "'\"'");
    auto* child = written.createNewChildElement ("child");
    child->setAttribute ("a.b-c_d:e", "1");
    child->addTextElement ("text & <more>\nlines");
    written.createNewChildElement ("empty");

    const juce::String texts[] = {
        written.toString(),
        written.toString (juce::XmlElement::TextFormat().singleLine()),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- a note -->\n<a x = 'single' y=\"&lt;&#10;&#x263A;&#X41;\">\n"
        "  <b/>  text\r\n with &amp; a line end\rand a lone one<!-- inside --> and more <![CDATA[ raw & <b> ]]>"
        "<![CDATA[]]><c><d e=\"&quot;&apos;&gt;\"/></c>\n</a>\n<!-- after -->",
        juce::String::fromUTF8 ("  \n<a b=\"\xc3\xa9\xe2\x82\xac\"><!----><b>&#32;</b><b> &amp; </b></a>"),
        "<a><b></b ><c/></a>trailing text the reader leaves alone",
    };
    for (const auto& text : texts)
    {
        const auto [juces, ours] = bothReadings (text);
        EXPECT_EQ (ours, juces) << text;
    }
}

// One reader counts and parses, so nothing can hide markup from the count: a comment, a processing instruction or a
// stray quote inside a tag is no grammar of ours, and so is any declaration or entity of a text's own. JUCE's reader
// skipped comments inside tags, went on after a value without quotes, looped for ever on a processing instruction
// that text follows inside an element and expanded declared entities without a bound.
TEST (BoundedInput, XmlReaderRefusesWhatIsNotItsGrammar)
{
    using Outcome = BoundedInput::XmlOutcome;
    struct Case
    {
        const char* name;
        juce::String text;
        Outcome outcome;
    };
    const Case cases[] = {
        { "predefined entities and character references",
          "<a b=\"&amp;&lt;&gt;&quot;&apos;&#10;&#x263a;&#1114111;\">&amp;</a>",
          Outcome::ok },
        { "markup inside a comment, CDATA and a value is text",
          "<a b=\"<!DOCTYPE a>\"><!-- <!DOCTYPE a> <b> --><![CDATA[ fish & chips <!ENTITY> ]]></a>",
          Outcome::ok },
        { "XML declaration after white space", "\n <?xml version=\"1.0\"?><a/>", Outcome::ok },
        { "document type with an internal subset", "<!DOCTYPE a [<!ENTITY b \"c\">]><a>&b;</a>", Outcome::declarations },
        { "document type after the declaration",
          "<?xml version=\"1.0\"?><!DOCTYPE a SYSTEM \"a.dtd\"><a/>",
          Outcome::declarations },
        { "entity declaration in the content", "<a><!ENTITY b \"c\"></a>", Outcome::declarations },
        { "undeclared entity", "<a>&b;</a>", Outcome::declarations },
        { "undeclared entity in a value", "<a b=\"&b;\"/>", Outcome::declarations },
        { "predefined name in capitals", "<a>&AMP;</a>", Outcome::declarations },
        { "ampersand without a reference", "<a>fish & chips</a>", Outcome::declarations },
        { "reference without its semicolon", "<a b=\"&amp\"/>", Outcome::declarations },
        { "character reference to U+0000", "<a>&#0;</a>", Outcome::declarations },
        { "character reference to a surrogate", "<a>&#xd800;</a>", Outcome::declarations },
        { "character reference beyond U+10FFFF", "<a>&#x110000;</a>", Outcome::declarations },
        { "character reference with too many digits", "<a>&#0000000000065;</a>", Outcome::declarations },
        { "character reference without digits", "<a>&#x;</a>", Outcome::declarations },
        { "processing instruction inside an element", "<a><?p?>b</a>", Outcome::declarations },
        { "second processing instruction in the prolog", "<?xml version=\"1.0\"?><?p?><a/>", Outcome::declarations },
        { "comment inside a tag", "<a <!-- > --> b=\"1\"/>", Outcome::malformed },
        { "processing instruction inside a tag", "<a <?p?> b=\"1\"/>", Outcome::malformed },
        { "stray quote inside a tag", "<a b=\"1\" \"/>", Outcome::malformed },
        { "value without quotes", "<a><b x=1 \"/><c/>\"/></a>", Outcome::malformed },
        { "attribute without a value", "<a b/>", Outcome::malformed },
        { "the same attribute twice", "<a b=\"1\" b=\"2\"/>", Outcome::malformed },
        { "another element's end tag", "<a><b></a></b>", Outcome::malformed },
        { "an end tag with attributes", "<a></a b=\"1\">", Outcome::malformed },
        { "no end tag", "<a><b/>", Outcome::malformed },
        { "an unterminated value", "<a b=\"1/>", Outcome::malformed },
        { "an unterminated comment", "<a><!-- </a>", Outcome::malformed },
        { "an unterminated CDATA section", "<a><![CDATA[ </a>", Outcome::malformed },
        { "white space after '<'", "< a/>", Outcome::malformed },
        { "text before the root", "x<a/>", Outcome::malformed },
        { "no element", " <!-- only a note --> ", Outcome::malformed },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::unique_ptr<juce::XmlElement> element;
        const TestSupport::HangGuard guard (c.name, std::chrono::seconds (TestSupport::generousWaitMs / 1000));
        EXPECT_EQ (BoundedInput::parseXml (c.text, element), c.outcome);
        EXPECT_EQ (element != nullptr, c.outcome == Outcome::ok);
    }

    // A zero byte ends a text for JUCE's reader: it is no part of one.
    std::unique_ptr<juce::XmlElement> element;
    const std::string zero ("<a>\0</a>", 8);
    EXPECT_EQ (BoundedInput::readXml (zero.data(), zero.size(), element), Outcome::malformed);

    // Bytes that are not UTF-8 read as U+FFFD, or one character per byte where asked.
    const std::string bytes ("<a b=\"\xe9\"/>");
    ASSERT_EQ (BoundedInput::readXml (bytes.data(), bytes.size(), element), Outcome::ok);
    EXPECT_EQ (element->getStringAttribute ("b"), juce::String::charToString (0xfffd));
    ASSERT_EQ (BoundedInput::readXml (bytes.data(),
                                      bytes.size(),
                                      element,
                                      {},
                                      BoundedInput::TextEncoding::latin1),
              Outcome::ok);
    EXPECT_EQ (element->getStringAttribute ("b"), juce::String::charToString (0xe9));
}

// Every limit holds at its figure and refuses one more, however the markup is written.
TEST (BoundedInput, XmlOfMoreThanTheLimitsIsRefusedWhereTheReaderMeetsIt)
{
    using Outcome = BoundedInput::XmlOutcome;
    struct Case
    {
        const char* name;
        juce::String text;
        Outcome outcome;
    };
    const BoundedInput::TreeLimits limits{ 3, 6, 3, 5, 1 << 19, 1 << 18, 4, 8, 6 };
    const Case cases[] = {
        { "three levels", "<a><b><c/></b></a>", Outcome::ok },
        { "four levels", "<a><b><c><d/></c></b></a>", Outcome::tooDeep },
        { "six elements", "<a><a/><a/><a/><a/><a/></a>", Outcome::ok },
        { "seven elements", "<a><a/><a/><a/><a/><a/><a/></a>", Outcome::tooLarge },
        { "text runs are elements", "<a>x<a/>x<a/>x</a>", Outcome::ok },
        { "a seventh as text", "<a>x<a/>x<a/>x<a/>x</a>", Outcome::tooLarge },
        { "white space is no element", "<a> <a/> <a/> <a/> <a/> <a/> </a>", Outcome::ok },
        { "CDATA sections are elements",
          "<a><![CDATA[x]]><![CDATA[x]]><![CDATA[x]]><![CDATA[x]]><![CDATA[x]]><![CDATA[x]]></a>",
          Outcome::tooLarge },
        { "comments are not", "<a><!--x--><!--x--><!--x--><!--x--><!--x--><!--x--></a>", Outcome::ok },
        { "three attributes", "<a b=\"1\" c='2' d = \"3\"/>", Outcome::ok },
        { "four attributes", "<a b=\"1\" c=\"2\" d=\"3\" e=\"4\"/>", Outcome::tooLarge },
        { "five names", "<a b=\"1\"><c d=\"1\"/><e/><c/></a>", Outcome::ok },
        { "six names", "<a b=\"1\"><c d=\"1\"/><e/><f/></a>", Outcome::tooLarge },
        { "six names among attributes", "<a b=\"1\" c=\"1\" d=\"1\"><e f=\"1\"/></a>", Outcome::tooLarge },
        { "four references", "<a b=\"&lt;\"><c d=\"&lt;\"/><c e=\"&#65;\"/>&gt;</a>", Outcome::ok },
        { "five references", "<a b=\"&lt;\"><c d=\"&lt;\"/><c e=\"&#65;\"/><c d=\"&lt;\"/>&gt;</a>", Outcome::tooLarge },
        { "a value of eight bytes", "<a b=\"12345678\">12345678</a>", Outcome::ok },
        { "a value of nine", "<a b=\"123456789\"/>", Outcome::tooLarge },
        { "a text of nine", "<a>123456789</a>", Outcome::tooLarge },
        { "a CDATA section of nine", "<a><![CDATA[123456789]]></a>", Outcome::tooLarge },
        { "a value of six bytes with references", "<a b=\"&amp;1\"/>", Outcome::ok },
        { "seven with references", "<a b=\"&amp;12\"/>", Outcome::tooLarge },
    };
    // Children of one element and attributes in all, under limits that leave the others far away.
    const BoundedInput::TreeLimits childLimits{ 8, 100, 3, 100, 4, 3 };
    const Case childCases[] = {
        { "three children", "<a><b/><b/><b/></a>", Outcome::ok },
        { "four children", "<a><b/><b/><b/><b/></a>", Outcome::tooLarge },
        { "children count by element", "<a><b><c/><c/><c/></b><b><c/><c/><c/></b><b/></a>", Outcome::ok },
        { "a fourth child after a nested one", "<a><b><c/></b><b/><b/><b/></a>", Outcome::tooLarge },
        { "text runs are children", "<a>x<b/>x<b/></a>", Outcome::tooLarge },
        { "four attributes in all", "<a b=\"1\" c=\"2\"><d e=\"1\"/><d f=\"1\"/></a>", Outcome::ok },
        { "five attributes in all", "<a b=\"1\" c=\"2\"><d e=\"1\" f=\"1\"/><d g=\"1\"/></a>", Outcome::tooLarge },
    };
    const auto check = [] (const Case& c, const BoundedInput::TreeLimits& caseLimits)
    {
        SCOPED_TRACE (c.name);
        std::unique_ptr<juce::XmlElement> element;
        EXPECT_EQ (BoundedInput::parseXml (c.text, element, caseLimits), c.outcome);
        EXPECT_EQ (element != nullptr, c.outcome == Outcome::ok);
    };
    for (const auto& c : cases)
        check (c, limits);
    for (const auto& c : childCases)
        check (c, childLimits);

    // The default limits: a million elements, a few hundred thousand attributes or names, or millions of references
    // in one value are refused, and nesting far beyond any stack.
    const TestSupport::HangGuard guard ("large texts", std::chrono::seconds (TestSupport::generousWaitMs / 1000));
    std::unique_ptr<juce::XmlElement> element;
    EXPECT_EQ (BoundedInput::parseXml ("<a>" + repeated ("<a/>", 1000000) + "</a>", element), Outcome::tooLarge);
    juce::MemoryOutputStream attributes, names;
    for (int i = 0; i < 300000; ++i)
    {
        attributes << " a" << i << "=\"1\"";
        names << "<a" << i << "/>";
    }
    EXPECT_EQ (BoundedInput::parseXml ("<a" + attributes.toString() + "/>", element), Outcome::tooLarge);
    EXPECT_EQ (BoundedInput::parseXml ("<a>" + names.toString() + "</a>", element), Outcome::tooLarge);
    EXPECT_EQ (BoundedInput::parseXml ("<a b=\"" + repeated ("&amp;", 3300000) + "\"/>", element), Outcome::tooLarge);
    EXPECT_EQ (BoundedInput::parseXml (repeated ("<a>", 200000), element), Outcome::tooDeep);
    EXPECT_EQ (element, nullptr);
}

// JUCE's strings assume valid UTF-8: a texts file with a cut sequence made its trimming write past the string's end.
TEST (BoundedInput, OutsideBytesBecomeValidUtf8WithEachInvalidByteReplaced)
{
    const std::string replacement ("\xef\xbf\xbd");
    struct Case
    {
        const char* name;
        std::string bytes;
        std::string expected;
    };
    const Case cases[] = {
        { "ASCII", "plain text\n", "plain text\n" },
        { "two, three and four bytes", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb5", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb5" },
        { "a sequence cut at the end", "ab\xe2\x82", "ab" + replacement + replacement },
        { "a lone continuation byte",
          "a\x80"
          "b",
          "a" + replacement + "b" },
        { "an overlong form", "\xc0\xaf", replacement + replacement },
        { "a surrogate", "\xed\xa0\x80", replacement + replacement + replacement },
        { "beyond U+10FFFF", "\xf4\x90\x80\x80", replacement + replacement + replacement + replacement },
        { "a zero byte stays", std::string ("a\0b", 3), std::string ("a\0b", 3) },
    };

    for (const auto& c : cases)
    {
        const auto valid = BoundedInput::validUtf8 (c.bytes.data(), c.bytes.size());
        EXPECT_EQ (valid, c.expected) << c.name;
        EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (valid.data(), (int) valid.size())) << c.name;
    }
}

TEST (BoundedInput, ReadFileKeepsFilesUpToTheCapAndRefusesLargerOnesWithoutTouchingThem)
{
    ScratchFolder scratch;
    const auto file = scratch.folder.getChildFile ("input.json");
    juce::MemoryBlock bytes;

    EXPECT_EQ (BoundedInput::readFile (file, 10, bytes), BoundedInput::ReadOutcome::missing);
    EXPECT_EQ (BoundedInput::readFile (scratch.folder, 10, bytes), BoundedInput::ReadOutcome::missing);

    ASSERT_TRUE (file.replaceWithText ("0123456789"));
    ASSERT_EQ (BoundedInput::readFile (file, 10, bytes), BoundedInput::ReadOutcome::ok);
    EXPECT_EQ (bytes.toString(), "0123456789");

    EXPECT_EQ (BoundedInput::readFile (file, 9, bytes), BoundedInput::ReadOutcome::tooLarge);
    EXPECT_EQ (bytes.getSize(), 0u);
    EXPECT_EQ (file.getSize(), 10);
    EXPECT_TRUE (BoundedInput::describe (BoundedInput::ReadOutcome::tooLarge, file).contains ("too large"));

    // Neither a named pipe nobody writes to (opening it would wait for ever) nor an endless device is read.
    const auto pipe = scratch.folder.getChildFile ("pipe.json");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_EQ (BoundedInput::readFile (pipe, 10, bytes), BoundedInput::ReadOutcome::unreadable);
    EXPECT_EQ (BoundedInput::readFile (juce::File ("/dev/zero"), 10, bytes), BoundedInput::ReadOutcome::unreadable);
    EXPECT_TRUE (pipe.exists());

    // A byte-order mark is not part of the text.
    ASSERT_TRUE (file.replaceWithText ("{}", false, true));
    juce::String text;
    ASSERT_EQ (BoundedInput::readTextFile (file, 10, text), BoundedInput::ReadOutcome::ok);
    EXPECT_EQ (text, "{}");
}

// Every plug-in instance reads the preferences file at start: a hostile one must read as empty, not crash.
TEST (FilePreferenceStore, AHugeOrDeeplyNestedFileReadsAsEmptyAndStaysOnDisk)
{
    const juce::String applicationId ("com.example.kestrelon-test");

    for (const auto& content :
         { repeated ("[", 200000), "{\"A\": \"" + repeated ("x", (int) FilePreferenceStore::maximumFileSize) + "\"}" })
    {
        ScratchFolder scratch;
        const auto file = scratch.folder.getChildFile (applicationId + ".settings");
        ASSERT_TRUE (file.replaceWithText (content));

        FilePreferenceStore store (scratch.folder);
        EXPECT_EQ (store.getValue (applicationId, "A"), "");
        EXPECT_EQ (file.getSize(), (juce::int64) content.getNumBytesAsUTF8());
    }
}
