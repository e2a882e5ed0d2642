#include "TextsTestCatalogue.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
juce::StringArray errorsOf (const TextManager& manager)
{
    return manager.getErrors();
}

juce::StringArray lines (std::initializer_list<const char*> items)
{
    juce::StringArray result;

    for (auto* item : items)
        result.add (item);

    return result;
}

struct ParseCase
{
    const char* name;
    const char* source;
    std::map<juce::String, juce::String> values; // key -> expected value; "<missing>" for not found
    juce::StringArray errors;
};

class TextsFileParsing : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P (TextsFileParsing, GivesValuesAndParseErrors)
{
    const auto& c = GetParam();
    TextsTestCatalogue catalogue;
    std::vector<Text*> texts;

    for (const auto& [key, value] : c.values)
        texts.push_back (&catalogue.add (key.toRawUTF8()));

    catalogue.load (c.source);

    for (auto* text : texts)
    {
        const auto& expected = c.values.at (text->key);

        if (expected == "<missing>")
        {
            EXPECT_FALSE (text->found) << text->key;
            EXPECT_TRUE (text->value.isEmpty()) << text->key;
        }
        else
        {
            EXPECT_TRUE (text->found) << text->key;
            EXPECT_EQ (text->value, expected) << text->key;
        }
    }

    EXPECT_EQ (errorsOf (catalogue), c.errors);
}

INSTANTIATE_TEST_SUITE_P (
    Cases,
    TextsFileParsing,
    ::testing::Values (
        ParseCase{ "EmptySource", "", { { "a", "<missing>" } }, {} },
        ParseCase{ "LinesJoinWithOneBlank", "a\n    one\n    two\n", { { "a", "one two" } }, {} },
        ParseCase{
            "TabIndentAndOuterBlanksTrimmed", "a\n\t  one  two \t\n    three   \n", { { "a", "one  two three" } }, {} },
        ParseCase{ "LineEndsCrLfAndLoneCr",
                   "a\r\n    one\r    two\r\nb\r    three",
                   { { "a", "one two" }, { "b", "three" } },
                   {} },
        ParseCase{ "LineFeedAndTabEscapesJoinWithoutBlank",
                   "a\n    one\\n\n    two\\t\n    three\n    four",
                   { { "a", "one\ntwo\tthree four" } },
                   {} },
        ParseCase{ "CommentsAndBlanksInsideAnEntry",
                   "# header\na\n    one\n\n      # indented comment\n    two\n#x\n    three",
                   { { "a", "one two three" } },
                   {} },
        ParseCase{
            "HashInsideALineIsText", "a\n    C# minor # not a comment", { { "a", "C# minor # not a comment" } }, {} },
        ParseCase{ "IdWithTrailingBlanks", "a  \t\n    x", { { "a", "x" } }, {} },
        ParseCase{ "IdAtTheEndHasEmptyValue", "a\n    x\nb", { { "a", "x" }, { "b", "" } }, {} },
        ParseCase{ "IndentedLinesBeforeTheFirstId",
                   "\n    orphan\n\tanother\na\n    x",
                   { { "a", "x" } },
                   lines ({ "[line:2] PARSE ERROR: Expecting text ID", "[line:3] PARSE ERROR: Expecting text ID" }) },
        ParseCase{ "BadIdsAndTheirTextLines",
                   "1abc\n    x\nmy id\n    y\nb\n    z",
                   { { "b", "z" } },
                   lines ({ "[line:1] PARSE ERROR: Expecting text ID",
                            "[line:2] PARSE ERROR: Expecting text ID",
                            "[line:3] PARSE ERROR: Expecting text ID",
                            "[line:4] PARSE ERROR: Expecting text ID" }) },
        ParseCase{ "TwoBlankIndentEndsTheEntry",
                   "a\n    x\n  y\n    z",
                   { { "a", "x" } },
                   lines ({ "[line:3] PARSE ERROR: Expecting text ID", "[line:4] PARSE ERROR: Expecting text ID" }) },
        ParseCase{ "IdDefinedTwiceKeepsTheFirst",
                   "# 1\n# 2\n# 3\n# 4\n# 5\n# 6\n# 7\n# 8\n# 9\na\n    first\n\n\n\n\n\n\n\n\na\n    second\nb\n    "
                   "after",
                   { { "a", "first" }, { "b", "after" } },
                   lines ({ "[line:21] PARSE ERROR: ID defined twice: a" }) }),
    [] (const ::testing::TestParamInfo<ParseCase>& testInfo) { return std::string (testInfo.param.name); });

struct ResolveCase
{
    const char* name;
    const char* source;
    const char* key;
    const char* expected;
    juce::StringArray errors;
};

class TextResolution : public ::testing::TestWithParam<ResolveCase>
{
};

TEST_P (TextResolution, ExpandsReferencesBytesAndEscapes)
{
    const auto& c = GetParam();
    TextsTestCatalogue catalogue;
    auto& text = catalogue.add (c.key);

    catalogue.load (juce::CharPointer_UTF8 (c.source));

    EXPECT_EQ (text.value, juce::String (juce::CharPointer_UTF8 (c.expected)));
    EXPECT_EQ (errorsOf (catalogue), c.errors);
}

INSTANTIATE_TEST_SUITE_P (
    Cases,
    TextResolution,
    ::testing::Values (
        ResolveCase{ "AdjacentReferences", "a\n    {@b}{@c}!\nb\n    B\nc\n    C", "a", "BC!", {} },
        ResolveCase{ "ReferenceInsideASentence", "a\n    one {@b} three\nb\n    two", "a", "one two three", {} },
        ResolveCase{ "EscapedReferenceStaysAsWritten", "a\n    x\\{@b}\nb\n    B", "a", "x{@b}", {} },
        ResolveCase{
            "SelfReference", "a\n    one-{@a}-two", "a", "one--two", lines ({ "Unresolved text reference: a." }) },
        ResolveCase{ "MissingReferenceKeepsTheCharacterBefore",
                     "a\n    pre x{@nothing}y post",
                     "a",
                     "pre xy post",
                     lines ({ "Unresolved text reference: nothing." }) },
        ResolveCase{ "ChainOfReferences", "a\n    A{@b}\nb\n    B{@c}\nc\n    C", "a", "ABC", {} },
        ResolveCase{ "CycleEndsAtTheEntryUnderWay",
                     "a\n    A{@b}\nb\n    B{@a}",
                     "a",
                     "AB",
                     lines ({ "Unresolved text reference: a." }) },
        ResolveCase{ "LongerCycleEnds",
                     "a\n    A{@b}\nb\n    B{@c}\nc\n    C{@a}",
                     "a",
                     "ABC",
                     lines ({ "Unresolved text reference: a." }) },
        ResolveCase{ "HexByteLetter", "a\n    \\x41", "a", "A", {} },
        ResolveCase{ "HexBytesFormUtf8", "a\n    caf\\xc3\\xa9", "a", "caf\xc3\xa9", {} },
        ResolveCase{ "NonHexCharactersGiveByteZeroWhichEndsTheText", "a\n    ab\\xzzcd", "a", "ab", {} },
        ResolveCase{ "Escapes", "a\n    \\{name\\} \\\"q\\\" x\\ty\\nz \\w", "a", "{name} \"q\" x\ty\nz \\w", {} },
        ResolveCase{ "ReferredEscapesAreAlreadyReplaced", "a\n    <{@b}>\nb\n    \\\\n", "a", "<\\\n>", {} }),
    [] (const ::testing::TestParamInfo<ResolveCase>& testInfo) { return std::string (testInfo.param.name); });

TEST (TextResolution, EachEntryIsResolvedOncePerLoad)
{
    TextsTestCatalogue catalogue;
    auto& a = catalogue.add ("a");
    auto& b = catalogue.add ("b");
    auto& c = catalogue.add ("c");

    // b and c both refer to a broken entry: it is resolved, and reported, once.
    catalogue.load ("a\n    A{@broken}\nbroken\n    X{@missing}\nb\n    {@a}\nc\n    {@broken}");

    EXPECT_EQ (a.value, "AX");
    EXPECT_EQ (b.value, "AX");
    EXPECT_EQ (c.value, "X");
    EXPECT_EQ (errorsOf (catalogue), lines ({ "Unresolved text reference: missing." }));
}

TEST (PlaceholderScan, RecordsOccurrencesInCharacters)
{
    TextsTestCatalogue catalogue;
    auto& adjacent = catalogue.add ("adjacent", { "a", "b" });
    auto& accented = catalogue.add ("accented", { "name" });
    auto& escaped = catalogue.add ("escaped");
    auto& plain = catalogue.add ("plain");

    catalogue.load (juce::CharPointer_UTF8 ("adjacent\n    {a}{b}\n"
                                            "accented\n    \xc3\xa9t\xc3\xa9 {name}!\n"
                                            "escaped\n    \\\\{x} {@adjacent}\n"
                                            "plain\n    No placeholders."));

    ASSERT_EQ (adjacent.occurrences.size(), 2u);
    EXPECT_EQ (adjacent.occurrences[0].name, "a");
    EXPECT_EQ (adjacent.occurrences[0].start, 0);
    EXPECT_EQ (adjacent.occurrences[0].length, 3);
    EXPECT_EQ (adjacent.occurrences[1].name, "b");
    EXPECT_EQ (adjacent.occurrences[1].start, 3);
    EXPECT_EQ (adjacent.occurrences[1].length, 3);

    ASSERT_EQ (accented.occurrences.size(), 1u);
    EXPECT_EQ (accented.occurrences[0].start, 4);
    EXPECT_EQ (TextManager::format (accented, { { "name", juce::String (juce::CharPointer_UTF8 ("Zo\xc3\xab")) } }),
               juce::String (juce::CharPointer_UTF8 ("\xc3\xa9t\xc3\xa9 Zo\xc3\xab!")));

    // A backslash before the brace in the final text keeps it from being a placeholder; the
    // placeholders of a referred text are placeholders of the referring one.
    EXPECT_EQ (escaped.value, "\\{x} {a}{b}");
    ASSERT_EQ (escaped.occurrences.size(), 2u);
    EXPECT_EQ (escaped.occurrences[0].start, 5);

    EXPECT_TRUE (plain.occurrences.empty());
    EXPECT_EQ (TextManager::format (plain, { { "x", "y" } }), "No placeholders.");
}

TEST (TextFormat, ReplacesOnlyNamedPlaceholders)
{
    TextsTestCatalogue catalogue;
    auto& text = catalogue.add ("t", { "a", "b", "c" });
    catalogue.load ("t\n    {a} and {b} and {a}, {c}.");

    EXPECT_EQ (TextManager::format (text, {}), "{a} and {b} and {a}, {c}.");
    EXPECT_EQ (TextManager::format (text, { { "b", "B" } }), "{a} and B and {a}, {c}.");
    // Replacements of other lengths, and values that look like placeholders, are inserted as they are.
    EXPECT_EQ (TextManager::format (text, { { "a", "longer value" }, { "b", "" }, { "c", "{a}" } }),
               "longer value and  and longer value, {a}.");
}

TEST (TextFormat, EmptyValueStaysEmpty)
{
    TextsTestCatalogue catalogue;
    auto& text = catalogue.add ("missing", { "a" });
    catalogue.load ("");

    EXPECT_EQ (TextManager::format (text, { { "a", "x" } }), "");
}

TEST (StandardTextManager, TextsBeforeAnyLoadAreEmpty)
{
    TextsTestCatalogue catalogue;
    auto& text = catalogue.add ("a");

    EXPECT_TRUE (text.value.isEmpty());
    EXPECT_FALSE (text.found);
    EXPECT_FALSE (catalogue.isLoaded());
    EXPECT_FALSE (catalogue.verifyTexts());
    EXPECT_TRUE (catalogue.getErrors().isEmpty());
    EXPECT_EQ (catalogue.getSource().type, TextSource::internal);
}

TEST (StandardTextManager, TextRegisteredAfterLoadIsResolvedAtOnce)
{
    TextsTestCatalogue catalogue;
    catalogue.load ("late\n    here");

    auto& late = catalogue.add ("late");

    EXPECT_TRUE (late.found);
    EXPECT_EQ (late.value, "here");
    EXPECT_EQ (catalogue.getTexts().back(), &late);
}

TEST (StandardTextManager, MarkingShowsMissingAndEmptyTexts)
{
    TextsTestCatalogue catalogue;
    auto& missing = catalogue.add ("missing");
    auto& empty = catalogue.add ("empty");
    auto& full = catalogue.add ("full");

    catalogue.load ("empty\nfull\n    Full", true);

    EXPECT_EQ (missing.value, "#missing");
    EXPECT_FALSE (missing.found);
    EXPECT_EQ (empty.value, "#empty");
    EXPECT_TRUE (empty.found);
    EXPECT_EQ (full.value, "Full");
    EXPECT_TRUE (catalogue.isMarkingMissingTexts());
}

TEST (StandardTextManager, VerifyReportsUnusedMissingAndMismatchedTexts)
{
    TextsTestCatalogue catalogue;
    catalogue.add ("ok", { "name" });
    catalogue.add ("absent");
    catalogue.add ("absentWithNames", { "path", "file" });
    catalogue.add ("wrong", { "path" });

    catalogue.load ("ok\n    Hello {name}\nwrong\n    Cannot open {file}.\nextra\n    Nobody uses this.");
    ASSERT_TRUE (catalogue.getErrors().isEmpty());

    EXPECT_FALSE (catalogue.verifyTexts());
    EXPECT_EQ (errorsOf (catalogue),
               lines ({ "Unused Texts:\n    extra",
                        "Missing Texts:\n    absent\n    absentWithNames(path, file)",
                        "Replacement mismatch: wrong\n    - missing: path\n    - undeclared: file" }));
}

TEST (StandardTextManager, VerifyWithNothingWrongChangesNothing)
{
    TextsTestCatalogue catalogue;
    catalogue.add ("a", { "x" });
    catalogue.add ("b");
    catalogue.load ("a\n    {x} twice: {x}\nb\n    plain\n    ");

    EXPECT_TRUE (catalogue.verifyTexts());
    EXPECT_TRUE (catalogue.getErrors().isEmpty());
}

class TextsFileOnDisk : public ::testing::Test
{
protected:
    void write (const juce::String& content) { ASSERT_TRUE (m_file.getFile().replaceWithText (content)); }

    juce::String path() const { return m_file.getFile().getFullPathName(); }

    juce::TemporaryFile m_file{ ".txt" };
};

TEST_F (TextsFileOnDisk, IsReadAgainOnEveryLoad)
{
    TextsTestCatalogue catalogue;
    auto& text = catalogue.add ("a");
    write ("a\n    first");

    catalogue.initialise ({ TextSource::file, path() }, false);
    EXPECT_EQ (text.value, "first");

    write ("a\n    second\nb");
    catalogue.loadTexts();
    EXPECT_EQ (text.value, "second");
    EXPECT_TRUE (catalogue.getErrors().isEmpty());
}

TEST_F (TextsFileOnDisk, UnreadableFileFallsBackToTheInternalTexts)
{
    const juce::String unreadable[] = { path() + ".absent",
                                        m_file.getFile().getParentDirectory().getFullPathName(),
                                        "relative/texts.txt" };

    for (const auto& source : unreadable)
    {
        TextsTestCatalogue catalogue;
        auto& text = catalogue.add ("kestrelonPitchModeMenuEntryWsola");

        catalogue.initialise ({ TextSource::file, source }, false);

        ASSERT_FALSE (catalogue.getErrors().isEmpty()) << source;
        EXPECT_EQ (catalogue.getErrors()[0], StandardTextManager::fallbackMessage) << source;
        EXPECT_TRUE (text.found) << source;
        EXPECT_FALSE (text.value.isEmpty()) << source;
    }
}

TEST_F (TextsFileOnDisk, FileSourceWithoutPathReadsTheInternalTextsSilently)
{
    TextsTestCatalogue catalogue;
    auto& text = catalogue.add ("kestrelonPitchModeMenuEntryWsola");

    catalogue.initialise ({ TextSource::file, {} }, false);

    EXPECT_TRUE (text.found);
    EXPECT_FALSE (catalogue.getErrors().contains (StandardTextManager::fallbackMessage));
}

TEST (StandardTextManager, NonFileSourcesAreReadOnce)
{
    TextsTestCatalogue catalogue;
    auto& text = catalogue.add ("a");

    catalogue.load ("a\n    first\n  bad");
    ASSERT_EQ (catalogue.getErrors().size(), 1);

    // A second initialisation records the new source and flag but reads nothing.
    catalogue.initialise ({ TextSource::internal, {} }, true);
    EXPECT_EQ (catalogue.getSource().type, TextSource::internal);
    EXPECT_TRUE (catalogue.isMarkingMissingTexts());
    EXPECT_EQ (text.value, "first");
    EXPECT_EQ (catalogue.getErrors().size(), 1);

    catalogue.loadTexts();
    EXPECT_EQ (text.value, "first");
}

TEST_F (TextsFileOnDisk, SwitchingToAFileReadsItAndReplacesTheErrors)
{
    TextsTestCatalogue catalogue;
    auto& text = catalogue.add ("a");
    catalogue.load ("a\n    first\n  bad");
    write ("a\n    from file");

    catalogue.initialise ({ TextSource::file, path() }, false);

    EXPECT_EQ (text.value, "from file");
    EXPECT_TRUE (catalogue.getErrors().isEmpty());
}
} // namespace

// A hostile texts file must load without exhausting the stack, the memory or the time: one huge line, a long chain of
// references, references that double the text at every step, and many escapes. Each case loads within a generous
// bound (a hang guard) and leaves every text bounded.
TEST (StandardTextManager, HostileTextsLoadBoundedWithoutCrashing)
{
    const auto letters = juce::String::repeatedString ("a", 200000);

    // Built as bytes: appending to a juce::String copies it each time.
    std::string chainBytes;
    for (int i = 0; i < 100000; ++i)
        chainBytes += "t" + std::to_string (i) + "\n    " + std::to_string (i) + "{@t" + std::to_string (i + 1) + "}\n";
    const juce::String chain (chainBytes);

    std::string doublingBytes ("t0\n    xxxxxxxxxxxxxxxx\n");
    for (int i = 1; i <= 40; ++i)
        doublingBytes += "t" + std::to_string (i) + "\n    {@t" + std::to_string (i - 1) + "}{@t" + std::to_string (i - 1) + "}\n";
    const juce::String doubling (doublingBytes);

    struct Case
    {
        const char* name;
        juce::String source;
        const char* key;
    };
    const Case cases[] = {
        { "an ID line of 200,000 letters", letters + "\n    x", "t0" },
        { "a placeholder name of 200,000 letters", "t0\n    {" + letters + "}", "t0" },
        { "a reference name of 200,000 letters", "t0\n    {@" + letters + "}", "t0" },
        { "a chain of 100,000 references", chain, "t0" },
        { "references doubling 40 times", doubling, "t40" },
        { "100,000 escapes", "t0\n    " + juce::String::repeatedString ("\\n", 100000), "t0" },
        { "20,000 references to a missing text", "t0\n    " + juce::String::repeatedString ("{@m}", 20000), "t0" },
    };

    for (const auto& c : cases)
    {
        TextsTestCatalogue catalogue;
        auto& text = catalogue.add (c.key);
        const auto start = juce::Time::getMillisecondCounterHiRes();

        catalogue.load (c.source);

        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 20000.0) << c.name;
        EXPECT_LE ((size_t) text.value.getNumBytesAsUTF8(), (size_t) (2 * letters.length() + 16)) << c.name;
    }

    // The chain stops at the depth bound with one report; the doubling at the size bound.
    TextsTestCatalogue catalogue;
    auto& chained = catalogue.add ("t0");
    catalogue.load (chain);
    juce::String expected;
    for (int i = 0; i < StandardTextManager::maximumReferenceDepth; ++i)
        expected << i;
    EXPECT_EQ (chained.value, expected);
    EXPECT_EQ (
        errorsOf (catalogue),
        lines ({ ("Unresolved text reference: t" + juce::String (StandardTextManager::maximumReferenceDepth) + ".")
                     .toRawUTF8() }));

    TextsTestCatalogue doubled;
    auto& large = doubled.add ("t40");
    doubled.load (doubling);
    EXPECT_LE ((size_t) large.value.getNumBytesAsUTF8(), StandardTextManager::maximumTextBytes);
    EXPECT_FALSE (errorsOf (doubled).isEmpty());
}

TEST_F (TextsFileOnDisk, AFileLargerThanAnyTextsFileFallsBackToTheInternalTexts)
{
    write ("kestrelonPitchModeMenuEntryWsola\n    "
           + juce::String::repeatedString ("x", (int) StandardTextManager::maximumFileSize));
    TextsTestCatalogue catalogue;
    auto& text = catalogue.add ("kestrelonPitchModeMenuEntryWsola");

    catalogue.initialise ({ TextSource::file, path() }, false);

    ASSERT_FALSE (catalogue.getErrors().isEmpty());
    EXPECT_EQ (catalogue.getErrors()[0], StandardTextManager::fallbackMessage);
    EXPECT_TRUE (text.found);
    EXPECT_LT (text.value.length(), 1000);
    EXPECT_TRUE (m_file.getFile().existsAsFile());
}

// Bytes that are not UTF-8 (a cut sequence at a line's end, a lone continuation byte) once made the loader's string
// trimming write past the end of a string. They now read as U+FFFD.
TEST_F (TextsFileOnDisk, BytesThatAreNotUtf8ReadAsReplacementCharacters)
{
    const char bytes[] = "a\n    one \xe2\x82\n\xc3\nb\n    \x80two\n";
    ASSERT_TRUE (m_file.getFile().replaceWithData (bytes, sizeof (bytes) - 1));
    TextsTestCatalogue catalogue;
    auto& a = catalogue.add ("a");
    auto& b = catalogue.add ("b");

    catalogue.initialise ({ TextSource::file, path() }, false);

    const juce::String replacement (juce::CharPointer_UTF8 ("\xef\xbf\xbd"));
    EXPECT_EQ (a.value, "one " + replacement + replacement);
    EXPECT_EQ (b.value, replacement + "two");
    EXPECT_EQ (errorsOf (catalogue), lines ({ "[line:3] PARSE ERROR: Expecting text ID" }));
}
