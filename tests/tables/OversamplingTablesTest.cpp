#include "tables/OversamplingTables.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <numeric>

TEST (OversamplingTables, SetsHoldTheirTapsAndPolyphaseLayout)
{
    const auto& two = OversamplingTables::getTwoTimesSet();
    EXPECT_EQ (std::bit_cast<std::uint32_t> (two[0]), 0xB7F4B7E5u);
    EXPECT_EQ (std::bit_cast<std::uint32_t> (two[14]), 0x3E9FF7E5u);
    EXPECT_FLOAT_EQ (two[15], 0.48f);
    EXPECT_EQ (two[16], two[14]);
    EXPECT_EQ (two[30], two[0]);
    EXPECT_EQ (two[31], 0.0f);
    EXPECT_NEAR (std::accumulate (two.begin(), two.begin() + 32, 0.0), 1.0, 0.00004);
    EXPECT_EQ (two[32], two[0]); // phase 0 starts with tap 0
    EXPECT_EQ (two[48], two[1]); // phase 1 starts with tap 1
    EXPECT_EQ (two[47], two[30]);
    EXPECT_EQ (two[63], 0.0f);

    const auto& four = OversamplingTables::getFourTimesSet();
    EXPECT_EQ (std::bit_cast<std::uint32_t> (four[0]), 0x3757E3BEu);
    EXPECT_EQ (std::bit_cast<std::uint32_t> (four[30]), 0x3E4EF5E4u);
    EXPECT_FLOAT_EQ (four[31], 0.22f);
    EXPECT_EQ (four[32], four[30]);
    EXPECT_EQ (four[62], four[0]);
    EXPECT_EQ (four[63], 0.0f);
    EXPECT_NEAR (std::accumulate (four.begin(), four.begin() + 64, 0.0), 1.0, 0.00004);
    for (int p = 0; p < 4; ++p)
    {
        EXPECT_EQ (four[(size_t) (64 + 16 * p)], four[(size_t) p]) << p;
        double phaseSum = 0.0;
        for (int j = 0; j < 16; ++j)
        {
            EXPECT_EQ (four[(size_t) (64 + 16 * p + j)], four[(size_t) (4 * j + p)]);
            phaseSum += four[(size_t) (64 + 16 * p + j)];
        }
        EXPECT_NEAR (phaseSum, 0.25, 1.3e-5);
    }
    EXPECT_EQ (four[127], 0.0f);
}

TEST (OversamplingTables, ScaleConstants)
{
    EXPECT_EQ (std::bit_cast<std::uint64_t> (OversamplingTables::tenOctavesLog), 0x401BB9D3BEB8C86Bull);
    EXPECT_EQ (std::bit_cast<std::uint32_t> (OversamplingTables::lowestScaleFrequencyFloat), 0x41A4D054u);
    EXPECT_EQ (std::bit_cast<std::uint32_t> (OversamplingTables::limiterTimeConstantExponent), 0xC10A740Eu);
}
