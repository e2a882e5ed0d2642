#include "library/database/InternalFormat.h"

#include <gtest/gtest.h>

namespace
{
struct FormatCase
{
    const char* pattern;
    std::vector<std::variant<juce::String, int>> arguments;
    juce::String expected;
};

juce::String formatCase (const FormatCase& c)
{
    // The formatter takes its arguments by type; the table holds up to two.
    using Arg = std::variant<juce::String, int>;
    const auto& a = c.arguments;
    if (a.empty())
        return Internal::format (c.pattern);
    if (a.size() == 1)
        return std::visit ([&c] (const auto& x) { return Internal::format (c.pattern, x); }, a[0]);
    return std::visit ([&c] (const auto& x, const auto& y) { return Internal::format (c.pattern, x, y); },
                       Arg (a[0]),
                       Arg (a[1]));
}
} // namespace

TEST (InternalFormat, PlaceholdersIndicesAndFormatPartsGiveTheDocumentedTexts)
{
    const juce::String a ("a"), b ("b"), z ("z");
    const std::vector<FormatCase> cases{
        { "{1} {0}", { a, b }, "b a" },
        { "{0}{}{}", { a, b }, "aab" },
        { "{:} {:} {:}", { a, b }, "a b {:}" },
        { "{5:x}", { 1 }, "{5:x}" },
        { "{{x}} {}", { 7 }, "{x} 7" },
        { "} {", { 1 }, "} {" },
        { "{abc}", { z }, "{abc}" },
        { "{0", { z }, "{0" },
        { "{:x}", { 255 }, "ff" },
        { "{:x}", { -1 }, "ffffffff" },
        { "{:o}", { 8 }, "10" },
        { "{:>0_5}", { 42 }, "00042" },
        { "{:<*_5}.", { juce::String ("ab") }, "ab***." },
        { "{:5}", { juce::String ("ab") }, "   ab" },
        { "{:}_x", { a }, "{:}_x" },
        { "name='{:}'", { juce::String ("O'Brien") }, "name='O'Brien'" },
        { "no placeholders", {}, "no placeholders" },
        { "{:d} {}", { -12, 3 }, "-12 3" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (formatCase (c), c.expected) << c.pattern;
}

TEST (InternalFormat, LibraryPatternsAndNonAsciiTextsComeBackUnchanged)
{
    EXPECT_EQ (Internal::format ("{:}|{:}|{:}|{:}",
                                 juce::String(),
                                 juce::String ("9f3c"),
                                 juce::String ("ALL"),
                                 juce::String()),
               "|9f3c|ALL|");
    EXPECT_EQ (Internal::format (" LIMIT {:} OFFSET {:};", 20, 40), " LIMIT 20 OFFSET 40;");

    const auto umlauts = juce::String (juce::CharPointer_UTF8 ("K\xc3\xa4lte \xe2\x80\x94 \xe6\x97\xa5"));
    EXPECT_EQ (Internal::format ("[{}]", umlauts), "[" + umlauts + "]");
    // Width counts UTF-8 bytes: "ä" is two of the four.
    EXPECT_EQ (Internal::format ("{:>4}", juce::String (juce::CharPointer_UTF8 ("\xc3\xa4"))),
               juce::String (juce::CharPointer_UTF8 ("  \xc3\xa4")));

    std::ostringstream stream;
    Internal::format (stream, "{:x} {:>0_4} ", 255, 7);
    stream << 255;
    EXPECT_EQ (stream.str(), "ff 0007 255") << "a format part's base, width and fill hold for its own write only";
}
