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

TEST (BoundedInput, XmlNestingFollowsTagsThroughQuotedValuesCommentsAndCdata)
{
    struct Case
    {
        const char* name;
        juce::String text;
        int maxDepth;
        bool within;
    };

    const Case cases[] = {
        { "two levels", "<a><b/><b x=\"1\"></b></a>", 2, true },
        { "three levels", "<a><b><c/></b></a>", 2, false },
        { "empty elements leave no level open", "<a><b/><b/><b/></a>", 2, true },
        { "empty elements alone", "<a/><a/><a/>", 1, true },
        // "/>" inside a value must not close anything: otherwise each such tag nests for free.
        { "quoted \"/>\" does not close", repeated ("<a b=\"/>/>/>\">", 100), 64, false },
        { "single-quoted \"/>\" does not end the tag", "<a b='/>'><c></c></a>", 1, false },
        { "tags inside a comment", "<a><!-- <b><c><d> --></a>", 1, true },
        { "tags inside CDATA", "<a><![CDATA[<b><c><d>]]></a>", 1, true },
        { "declaration and processing instruction", "<?xml version=\"1.0\"?><!DOCTYPE a><a/>", 1, true },
        { "100,000 nested elements", repeated ("<a>", 100000), 256, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (BoundedInput::isXmlNestingWithin (c.text.toRawUTF8(), c.text.getNumBytesAsUTF8(), c.maxDepth),
                   c.within)
            << c.name;
}

// JUCE's XML parser expands the entities of an internal DTD without a bound: an entity that names an undeclared one
// three times looped for ever, one large entity named many times filled the memory.
TEST (BoundedInput, XmlThatDeclaresAnythingOrNamesAnEntityOfItsOwnIsRefused)
{
    struct Case
    {
        const char* name;
        juce::String text;
        bool plain;
    };

    const Case cases[] = {
        { "predefined entities and character references",
          "<a b=\"&amp;&lt;&gt;&quot;&apos;&#10;&#x263a;&#1114111;\">&amp;</a>",
          true },
        { "comment and CDATA", "<a><!-- a < b --><![CDATA[ a < b ]]></a>", true },
        // Checked inside them too: what hides a declaration from one reader must not hide it from the other.
        { "ampersand inside CDATA", "<a><![CDATA[ fish & chips ]]></a>", false },
        { "document type with an internal subset", "<!DOCTYPE a [<!ENTITY b \"c\">]><a>&b;</a>", false },
        { "document type without a subset", "<?xml version=\"1.0\"?><!DOCTYPE a SYSTEM \"a.dtd\"><a/>", false },
        { "entity declaration in the content", "<a><!ENTITY b \"c\"></a>", false },
        { "declaration inside a comment", "<a><!-- <!DOCTYPE a> --></a>", false },
        { "declaration inside an attribute value", "<a b=\"<!DOCTYPE\"/>", false },
        { "undeclared entity", "<a>&b;</a>", false },
        { "predefined name in capitals", "<a>&AMP;</a>", false },
        { "ampersand without a reference", "<a>fish & chips</a>", false },
        { "reference without its semicolon", "<a>&amp</a>", false },
        { "character reference to U+0000", "<a>&#0;</a>", false },
        { "character reference to a surrogate", "<a>&#xd800;</a>", false },
        { "character reference beyond U+10FFFF", "<a>&#x110000;</a>", false },
        { "character reference with too many digits", "<a>&#00000000065;</a>", false },
        { "character reference without digits", "<a>&#x;</a>", false },
        { "\"<!\" at the very end", "<a/><!", false },
        // JUCE's parser looped for ever on text after a processing instruction inside an element.
        { "XML declaration after white space", "\n <?xml version=\"1.0\"?><a/>", true },
        { "processing instruction inside an element", "<a><?p?>b</a>", false },
        { "second processing instruction in the prolog", "<?xml version=\"1.0\"?><?p?><a/>", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (BoundedInput::isXmlFreeOfDeclarations (c.text.toRawUTF8(), c.text.getNumBytesAsUTF8()), c.plain);
        std::unique_ptr<juce::XmlElement> element;
        const TestSupport::HangGuard guard (c.name, std::chrono::seconds (TestSupport::generousWaitMs / 1000));
        const auto outcome = BoundedInput::parseXml (c.text, element);
        EXPECT_EQ (outcome, c.plain ? BoundedInput::XmlOutcome::ok : BoundedInput::XmlOutcome::declarations);
        EXPECT_EQ (element != nullptr, c.plain);
    }

    // What the parser makes of the references that pass.
    std::unique_ptr<juce::XmlElement> element;
    ASSERT_EQ (BoundedInput::parseXml ("<a b=\"&lt;&#10;&#x263a;\"/>", element), BoundedInput::XmlOutcome::ok);
    EXPECT_EQ (element->getStringAttribute ("b"), juce::String ("<\n") + juce::String::charToString (0x263a));
}

// JUCE builds an element of a few hundred bytes for each one a text holds, sets attributes by a linear search and keeps
// every distinct name in a pool that grows by insertion: 4 KB of packed "<a/>" held a parse for seconds, 300,000
// attributes for minutes. Every limit holds at its figure and refuses one more, however the markup hides it.
TEST (BoundedInput, XmlOfMoreElementsChildrenAttributesOrNamesThanTheLimitsIsRefusedBeforeParsing)
{
    const BoundedInput::TreeLimits limits{ 8, 6, 3, 5 };
    struct Case
    {
        const char* name;
        juce::String text;
        BoundedInput::XmlOutcome outcome;
    };
    const Case cases[] = {
        { "six elements", "<a><a/><a/><a/><a/><a/></a>", BoundedInput::XmlOutcome::ok },
        { "seven elements", "<a><a/><a/><a/><a/><a/><a/></a>", BoundedInput::XmlOutcome::tooLarge },
        { "text runs are elements", "<a>x<a/>x<a/>x</a>", BoundedInput::XmlOutcome::ok },
        { "a seventh as text", "<a>x<a/>x<a/>x<a/>x</a>", BoundedInput::XmlOutcome::tooLarge },
        { "white space is no element", "<a> <a/> <a/> <a/> <a/> <a/> </a>", BoundedInput::XmlOutcome::ok },
        { "CDATA sections are elements",
          "<a><![CDATA[x]]><![CDATA[x]]><![CDATA[x]]><![CDATA[x]]><![CDATA[x]]><![CDATA[x]]></a>",
          BoundedInput::XmlOutcome::tooLarge },
        { "comments are not", "<a><!--x--><!--x--><!--x--><!--x--><!--x--><!--x--></a>", BoundedInput::XmlOutcome::ok },
        { "three attributes", "<a b=\"1\" c='2' d = \"3\"/>", BoundedInput::XmlOutcome::ok },
        { "four attributes", "<a b=\"1\" c=\"2\" d=\"3\" b=\"4\"/>", BoundedInput::XmlOutcome::tooLarge },
        { "\"=\" inside a value is no attribute", "<a b=\"=\" c=\"==\" d=\"=\"/>", BoundedInput::XmlOutcome::ok },
        { "attributes of a closing tag are not counted",
          "<a></a b=\"1\" c=\"2\" d=\"3\" e=\"4\">",
          BoundedInput::XmlOutcome::ok },
        { "five names", "<a b=\"1\"><c d=\"1\"/><e/><c/></a>", BoundedInput::XmlOutcome::ok },
        { "six names", "<a b=\"1\"><c d=\"1\"/><e/><f/></a>", BoundedInput::XmlOutcome::tooLarge },
        { "six names among attributes",
          "<a b=\"1\" c=\"1\" d=\"1\"><e f=\"1\"/></a>",
          BoundedInput::XmlOutcome::tooLarge },
    };
    // Children of one element and attributes in all, under limits that leave the others far away.
    const BoundedInput::TreeLimits childLimits{ 8, 100, 3, 100, 4, 3 };
    const Case childCases[] = {
        { "three children", "<a><b/><b/><b/></a>", BoundedInput::XmlOutcome::ok },
        { "four children", "<a><b/><b/><b/><b/></a>", BoundedInput::XmlOutcome::tooLarge },
        { "children count by element",
          "<a><b><c/><c/><c/></b><b><c/><c/><c/></b><b/></a>",
          BoundedInput::XmlOutcome::ok },
        { "a fourth child after a nested one", "<a><b><c/></b><b/><b/><b/></a>", BoundedInput::XmlOutcome::tooLarge },
        { "text runs are children", "<a>x<b/>x<b/></a>", BoundedInput::XmlOutcome::tooLarge },
        { "four attributes in all", "<a b=\"1\" c=\"2\"><d e=\"1\"/><d f=\"1\"/></a>", BoundedInput::XmlOutcome::ok },
        { "five attributes in all",
          "<a b=\"1\" c=\"2\"><d e=\"1\" f=\"1\"/><d g=\"1\"/></a>",
          BoundedInput::XmlOutcome::tooLarge },
    };
    const auto check = [] (const Case& c, const BoundedInput::TreeLimits& caseLimits)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (BoundedInput::checkXml (c.text.toRawUTF8(), c.text.getNumBytesAsUTF8(), caseLimits), c.outcome);
        std::unique_ptr<juce::XmlElement> element;
        const auto parsed = BoundedInput::parseXml (c.text, element, caseLimits);
        if (c.outcome != BoundedInput::XmlOutcome::ok)
        {
            EXPECT_EQ (parsed, c.outcome);
            EXPECT_EQ (element, nullptr);
        }
    };
    for (const auto& c : cases)
        check (c, limits);
    for (const auto& c : childCases)
        check (c, childLimits);

    // The default limits: a million elements, or a few hundred thousand attributes or names, are refused at once.
    const TestSupport::HangGuard guard ("large texts", std::chrono::seconds (TestSupport::generousWaitMs / 1000));
    std::unique_ptr<juce::XmlElement> element;
    EXPECT_EQ (BoundedInput::parseXml ("<a>" + repeated ("<a/>", 1000000) + "</a>", element),
               BoundedInput::XmlOutcome::tooLarge);
    juce::MemoryOutputStream attributes, names;
    for (int i = 0; i < 300000; ++i)
    {
        attributes << " a" << i << "=\"1\"";
        names << "<a" << i << "/>";
    }
    EXPECT_EQ (BoundedInput::parseXml ("<a" + attributes.toString() + "/>", element),
               BoundedInput::XmlOutcome::tooLarge);
    EXPECT_EQ (BoundedInput::parseXml ("<a>" + names.toString() + "</a>", element), BoundedInput::XmlOutcome::tooLarge);
}

TEST (BoundedInput, ParseXmlChecksNestingBeforeDeclarationsAndTellsMalformedTextsApart)
{
    std::unique_ptr<juce::XmlElement> element;
    EXPECT_EQ (BoundedInput::parseXml (repeated ("<a>", 100) + "<!DOCTYPE a>", element, { 64 }),
               BoundedInput::XmlOutcome::tooDeep);
    EXPECT_EQ (BoundedInput::parseXml ("<a><b></a>", element), BoundedInput::XmlOutcome::malformed);
    EXPECT_EQ (element, nullptr);
    EXPECT_EQ (BoundedInput::parseXml ("<a><b/></a>", element), BoundedInput::XmlOutcome::ok);
    ASSERT_NE (element, nullptr);
    EXPECT_EQ (element->getNumChildElements(), 1);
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
