#include <gtest/gtest.h>

#include "engine/PitchShifterLatency.h"

TEST (PitchShifterLatency, PsolaDelaysFollowGrainLengthOffsetAndLongestPeriod)
{
    struct Case
    {
        int grain;
        int offset;
        float maxPeriod;
        int extra;
        int length;
        int start;
    };
    // L = max(E + 7 + w + g, ceil(2m) + E); start = max(0, L - trunc(2g / 3)).
    const Case cases[] = {
        { 6, 0, 0.0f, 0, 13, 9 },
        { 3, 0, 0.0f, 0, 10, 8 },
        { 3, 0, 20.3f, 0, 41, 39 },
        { 3, 4, 0.0f, 100, 114, 112 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "g " << c.grain << " w " << c.offset << " m " << c.maxPeriod);
        PitchShifterLatency::Psola psola;
        psola.extraDelay = -1; // differs from every E, so the delays are computed
        psola.grainLength = c.grain;
        psola.fixedOffset = c.offset;
        psola.maxPeriod = c.maxPeriod;

        EXPECT_TRUE (PitchShifterLatency::alignPsola (psola, c.extra));
        EXPECT_EQ (psola.totalDelay, c.length);
        EXPECT_EQ (psola.bufferDelay, c.length);
        EXPECT_EQ (psola.writeDelay, c.length - c.offset);
        EXPECT_EQ (psola.grainStartOffset, c.start);
    }
}

TEST (PitchShifterLatency, DetectorModesGiveTheDetectorDelayAndUnchangedEnginesAreLeftAlone)
{
    std::array<PitchShifterLatency::Wsola, 3> wsola{};
    std::array<PitchShifterLatency::Psola, 3> psola{};
    std::array<PitchShifterLatency::Band, 3> bands{};
    for (std::size_t b = 0; b < 3; ++b)
    {
        psola[b].grainLength = 6;
        bands[b] = { &wsola[b], &psola[b] };
    }
    int wsolaUpdates = 0;
    const auto count = [&wsolaUpdates] (int) { ++wsolaUpdates; };

    EXPECT_TRUE (PitchShifterLatency::update (0, 300, bands, count));
    EXPECT_EQ (wsolaUpdates, 3);
    for (std::size_t b = 0; b < 3; ++b)
    {
        EXPECT_EQ (wsola[b].extraDelay, 300);
        EXPECT_EQ (psola[b].extraDelay, 300);
        EXPECT_EQ (psola[b].totalDelay, 313);
    }

    // Mode 2 has the same delay: nothing changes, nothing is set up again.
    psola[1].totalDelay = -5;
    EXPECT_TRUE (PitchShifterLatency::update (2, 300, bands, count));
    EXPECT_EQ (wsolaUpdates, 3);
    EXPECT_EQ (psola[1].totalDelay, -5);

    // Mode 1 does not use the detector, whatever delay it reports.
    EXPECT_FALSE (PitchShifterLatency::update (1, 300, bands, count));
    EXPECT_EQ (wsolaUpdates, 6);
    EXPECT_EQ (wsola[2].extraDelay, 0);
    EXPECT_EQ (psola[2].extraDelay, 0);
    EXPECT_EQ (psola[2].totalDelay, 13);
}
