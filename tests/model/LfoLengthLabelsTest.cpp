#include <gtest/gtest.h>

#include "model/LfoLengthLabels.h"

TEST (LfoLengthLabels, EveryLengthHasTheLabelOfItsBarFraction)
{
    const char* labels[] = { "1/128",    "1/64",   "1/32",   "1/16T",  "1/16",   "1/16d",   "1/8T",   "1/8",
                             "1/8d",     "1/4T",   "1/4",    "1/4d",   "1/2T",   "1/2",     "3/4",    "1 Bar",
                             "1.5 Bars", "2 Bars", "3 Bars", "4 Bars", "8 Bars", "16 Bars", "32 Bars" };

    for (int value = 0; value < Defs::numLfoLengths; ++value)
        EXPECT_EQ (LfoLengthLabels::getLabel (value), labels[value]) << "length " << value;
}

TEST (LfoLengthLabels, FractionsAreBarFractionsInLowestTerms)
{
    auto oneBar = LfoLengthLabels::getFraction (15);
    ASSERT_TRUE (oneBar.has_value());
    EXPECT_EQ (oneBar->numerator, 1);
    EXPECT_EQ (oneBar->denominator, 1);

    auto triplet = LfoLengthLabels::getFraction (3);
    ASSERT_TRUE (triplet.has_value());
    EXPECT_EQ (triplet->numerator, 1);
    EXPECT_EQ (triplet->denominator, 24);

    auto longest = LfoLengthLabels::getFraction (22);
    ASSERT_TRUE (longest.has_value());
    EXPECT_EQ (longest->numerator, 32);
}

TEST (LfoLengthLabels, ValuesOutsideTheTableHaveNoFractionAndNoLabel)
{
    for (int value : { -1, 23, 1000 })
    {
        EXPECT_FALSE (LfoLengthLabels::getFraction (value).has_value());
        EXPECT_EQ (LfoLengthLabels::getLabel (value), "");
    }
}
