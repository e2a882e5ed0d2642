#include "engine/NoteLengthText.h"

#include <gtest/gtest.h>

namespace
{
struct Case
{
    LfoLengthFraction length;
    int divisions;
    unsigned int decimals;
    float factor;
    const char* expected;
};

std::ostream& operator<< (std::ostream& os, const Case& c)
{
    return os << "{" << c.length.num << "/" << c.length.den << ", divisions " << c.divisions << ", decimals "
              << c.decimals << ", factor " << c.factor << "} -> " << c.expected;
}

class NoteLengthTextCases : public ::testing::TestWithParam<Case>
{
};
} // namespace

TEST_P (NoteLengthTextCases, Formats)
{
    const auto& c = GetParam();
    EXPECT_EQ (formatNoteLengthText (c.length, c.divisions, c.decimals, c.factor), juce::String (c.expected));
}

INSTANTIATE_TEST_SUITE_P (WholeLength,
                          NoteLengthTextCases,
                          ::testing::Values (Case{ { 1, 1 }, 4, 0, 1.0f, "4/4" },
                                             Case{ { 2, 1 }, 4, 0, 1.0f, "8/4" },
                                             Case{ { 3, 1 }, 4, 0, 1.0f, "3 Bars" },
                                             Case{ { 32, 1 }, 4, 2, 1.0f, "32 Bars" },
                                             Case{ { 3, 16 }, 4, 0, 1.0f, "3/16" },
                                             Case{ { -1, 8 }, 4, 0, 1.0f, "-1/8" }));

INSTANTIATE_TEST_SUITE_P (ScaledBars,
                          NoteLengthTextCases,
                          ::testing::Values (Case{ { 1, 1 }, 1, 1, 2.0f, "2.0 Bars" },
                                             Case{ { 1, 1 }, 1, 0, 1.0000001f, "1 Bar" },
                                             // One decimal never gives the singular.
                                             Case{ { 1, 1 }, 1, 1, 1.0000001f, "1.0 Bars" },
                                             Case{ { 4, 1 }, 2, 0, 0.5f, "2 Bars" },
                                             // Rounded half away from zero: 2.25 -> 2.3, 1.25 -> 1.3.
                                             Case{ { 2, 1 }, 2, 1, 1.125f, "2.3 Bars" },
                                             Case{ { 1, 1 }, 1, 1, 1.25f, "1.3 Bars" },
                                             Case{ { 1, 1 }, 1, 2, 0.3333333f, "0.33 Bars" },
                                             Case{ { 1, 1 }, 1, 3, 0.6666667f, "0.667 Bars" },
                                             // More than three decimals round to 100ths (even) or 1000ths (odd).
                                             Case{ { 1, 1 }, 1, 4, 0.123456f, "0.1200 Bars" },
                                             Case{ { 1, 1 }, 1, 5, 0.123456f, "0.12300 Bars" }));

INSTANTIATE_TEST_SUITE_P (GridFractions,
                          NoteLengthTextCases,
                          ::testing::Values (Case{ { 1, 4 }, 4, 1, 1.5f, "6.0/16" },
                                             // Both multiples of three: counted in thirds of the divisions.
                                             Case{ { 3, 8 }, 6, 1, 2.0f, "12.0/16" },
                                             // Eight divisions are counted as four.
                                             Case{ { 1, 8 }, 8, 1, 1.5f, "6.0/32" },
                                             Case{ { 1, 2 }, 3, 0, 1.0f / 3.0f, "1/6" },
                                             Case{ { 1, 1 }, 16, 2, 0.5f, "8.00/16" }));

TEST (NoteLengthText, LabelsAOneBarLfoInFourDivisions)
{
    const auto oneBar = getLfoLength (15); // the default LFO length: one bar
    const int n = 4;
    juce::StringArray labels;
    for (int i = 1; i <= n; ++i)
        labels.add (formatNoteLengthText (oneBar, n, 0, static_cast<float> (i) / static_cast<float> (n)));

    EXPECT_EQ (labels, juce::StringArray ({ "1/4", "2/4", "3/4", "4/4" }));
}

TEST (NoteLengthText, ZeroDivisionsDoNotCrash)
{
    // Not a valid call, but it must not divide by zero; it is treated as one division.
    EXPECT_EQ (formatNoteLengthText ({ 1, 4 }, 0, 0, 2.0f), juce::String ("2/4"));
}
