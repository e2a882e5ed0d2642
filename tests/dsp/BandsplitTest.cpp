#include "BandChainTestRig.h"

#include <gtest/gtest.h>

namespace
{
/** One crossover filter written out plainly from its definition, one sample at a time: 6 dB one one-pole stage,
    12 dB two stages and the first-order allpass, 24 dB two Butterworth biquads. */
struct PlainCrossover
{
    CrossoverFilter::Kind kind;
    int slope;
    float state[3][2]{};
    CrossoverFilter::Biquad biquads[2];

    float onePole (int stage, int c, float x, float G)
    {
        const float t = (x - state[stage][c]) * G;
        const float lp = state[stage][c] + t;
        state[stage][c] = lp + t;
        return lp;
    }

    float process (int c, float x, float position)
    {
        const bool low = kind == CrossoverFilter::Kind::lowpass;
        if (slope == 2)
        {
            for (auto& biquad : biquads)
                biquad.setCoefficients (kind, position, 48000.0);
            return biquads[1].tick (c, biquads[0].tick (c, x));
        }
        const float G = CrossoverFilter::onePoleCoefficient (position, 48000.0f);
        for (int stage = 0; stage < (slope == 0 ? 1 : 2); ++stage)
        {
            const float lp = onePole (stage, c, x, G);
            x = low ? lp : x - lp;
        }
        if (slope == 1)
        {
            const float lp = onePole (2, c, x, G);
            x = low ? 2.0f * lp - x : x - 2.0f * lp;
        }
        return x;
    }
};

struct Bands
{
    float low, mid, high;
};

/** The three bands of the two splits, the filters run one after the other as the band division defines them. */
struct PlainBandDivision
{
    using Kind = CrossoverFilter::Kind;
    PlainBandDivision (int lowSlope, int highSlope)
        : sixDb (lowSlope == 0 && highSlope == 0)
        , lowLowpass{ Kind::lowpass, lowSlope }
        , lowHighpass{ Kind::highpass, lowSlope }
        , highLowpass{ Kind::lowpass, highSlope }
        , highHighpass{ Kind::highpass, highSlope }
        , lowBandHighLowpass{ Kind::lowpass, highSlope }
        , lowBandHighHighpass{ Kind::highpass, highSlope }
        , midLowpass{ Kind::lowpass, highSlope }
    {
    }

    Bands process (int c, float x, float lowPosition, float highPosition)
    {
        if (sixDb)
        {
            const float low = highLowpass.process (c, lowLowpass.process (c, x, lowPosition), highPosition);
            const float high = lowHighpass.process (c, highHighpass.process (c, x, highPosition), lowPosition);
            return { low, x - low - high, high };
        }
        // The low band passes the high split's pair too, so that it carries the other bands' phase.
        const float lowBand = lowLowpass.process (c, x, lowPosition);
        const float low = lowBandHighLowpass.process (c, lowBand, highPosition)
                          + lowBandHighHighpass.process (c, lowBand, highPosition);
        const float aboveLow = lowHighpass.process (c, x, lowPosition);
        return { low,
                 midLowpass.process (c, aboveLow, highPosition),
                 highHighpass.process (c, aboveLow, highPosition) };
    }

    bool sixDb;
    PlainCrossover lowLowpass, lowHighpass, highLowpass, highHighpass, lowBandHighLowpass, lowBandHighHighpass,
        midLowpass;
};
} // namespace

TEST (Bandsplit, BandsAreTheCrossoverFiltersRunOneAfterTheOtherBitForBit)
{
    struct Case
    {
        CrossoverFilterSlope lowSlope, highSlope;
        bool lowMoves, highMoves;
    };
    using S = CrossoverFilterSlope;
    const Case cases[] = {
        { S::dB6, S::dB6, false, false },   { S::dB6, S::dB6, true, true },     { S::dB6, S::dB6, true, false },
        { S::dB6, S::dB6, false, true },    { S::dB12, S::dB12, false, false }, { S::dB12, S::dB12, true, true },
        { S::dB24, S::dB24, false, false }, { S::dB24, S::dB24, true, true },   { S::dB6, S::dB24, false, true },
        { S::dB12, S::dB6, true, false },
    };
    constexpr int blockLength = 300;
    const auto left = bandChainNoise (2 * blockLength, 3);
    const auto right = bandChainNoise (2 * blockLength, 11);
    const auto position = [] (bool moves, float centre, int i)
    { return moves ? centre - 0.1f + 0.2f * (float) i / (2.0f * blockLength) : centre; };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "slopes " << (int) c.lowSlope << " " << (int) c.highSlope << ", moving "
                                         << c.lowMoves << " " << c.highMoves);
        BandChainTestRig rig;
        rig.lowSlope.set (c.lowSlope);
        rig.highSlope.set (c.highSlope);
        Bandsplit split (&rig.root, rig.transport, rig.ports().splitPorts(), Bandsplit::Mode::split);
        PlainBandDivision plain ((int) c.lowSlope, (int) c.highSlope);

        for (int block = 0; block < 2; ++block)
        {
            const int start = block * blockLength;
            for (int i = 0; i < blockLength; ++i)
            {
                rig.audio.getChannel (0)[i] = left[(std::size_t) (start + i)];
                rig.audio.getChannel (1)[i] = right[(std::size_t) (start + i)];
                rig.lowPosition[i] = position (c.lowMoves, 0.3f, start + i);
                rig.highPosition[i] = position (c.highMoves, 0.7f, start + i);
            }
            rig.audio.setVarying (true);
            rig.lowPosition.setVarying (c.lowMoves);
            rig.highPosition.setVarying (c.highMoves);
            split.beginRun();
            split.processMode0 (blockLength);
            split.endRun();

            for (int b = 0; b < 3; ++b)
                ASSERT_TRUE (rig.bands[(std::size_t) b].isVarying()) << "band " << b;
            for (int i = 0; i < blockLength; ++i)
                for (int channel = 0; channel < 2; ++channel)
                {
                    const auto expected = plain.process (channel,
                                                         rig.audio.getChannel (channel)[i],
                                                         position (c.lowMoves, 0.3f, start + i),
                                                         position (c.highMoves, 0.7f, start + i));
                    ASSERT_EQ (rig.bands[0].getChannel (channel)[i], expected.low) << "block " << block << " at " << i;
                    ASSERT_EQ (rig.bands[1].getChannel (channel)[i], expected.mid) << "block " << block << " at " << i;
                    ASSERT_EQ (rig.bands[2].getChannel (channel)[i], expected.high) << "block " << block << " at " << i;
                }
        }
    }
}

TEST (Bandsplit, FilteredBandsAndTheirSumAreTheCrossoverFiltersRunOneAfterTheOtherBitForBit)
{
    // Each band is filtered to its own range (low: both lowpasses; mid: the low split's highpass, then the high
    // split's lowpass; high: both highpasses) and the bands, gated by solo, summed into the module signal.
    struct Case
    {
        CrossoverFilterSlope lowSlope, highSlope;
        bool lowMoves, highMoves;
        bool solo;
        Defs::Band selected;
    };
    using S = CrossoverFilterSlope;
    using B = Defs::Band;
    const Case cases[] = {
        { S::dB6, S::dB6, false, false, false, B::mid },   { S::dB6, S::dB6, true, true, false, B::mid },
        { S::dB6, S::dB6, true, false, false, B::mid },    { S::dB6, S::dB6, false, true, false, B::mid },
        { S::dB6, S::dB6, false, false, true, B::low },    { S::dB6, S::dB6, true, true, true, B::high },
        { S::dB12, S::dB12, false, false, false, B::mid }, { S::dB24, S::dB24, true, true, false, B::mid },
        { S::dB6, S::dB24, false, true, true, B::mid },    { S::dB12, S::dB6, true, false, false, B::mid },
    };
    using Kind = CrossoverFilter::Kind;
    constexpr int blockLength = 300;
    std::vector<float> noise[3][2];
    for (int b = 0; b < 3; ++b)
        for (int channel = 0; channel < 2; ++channel)
            noise[b][channel] = bandChainNoise (2 * blockLength, (unsigned) (3 + 7 * b + channel));
    const auto position = [] (bool moves, float centre, int i)
    { return moves ? centre - 0.1f + 0.2f * (float) i / (2.0f * blockLength) : centre; };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "slopes " << (int) c.lowSlope << " " << (int) c.highSlope << ", moving "
                                         << c.lowMoves << " " << c.highMoves << ", solo " << c.solo << " "
                                         << (int) c.selected);
        BandChainTestRig rig;
        rig.lowSlope.set (c.lowSlope);
        rig.highSlope.set (c.highSlope);
        rig.solo.set (c.solo);
        rig.selectedBand.set (c.selected);
        Bandsplit split (&rig.root, rig.transport, rig.ports().splitPorts(), Bandsplit::Mode::filterAndSum);
        const int lowSlope = (int) c.lowSlope, highSlope = (int) c.highSlope;
        PlainCrossover plain[3][2] = { { { Kind::lowpass, lowSlope }, { Kind::lowpass, highSlope } },
                                       { { Kind::highpass, lowSlope }, { Kind::lowpass, highSlope } },
                                       { { Kind::highpass, lowSlope }, { Kind::highpass, highSlope } } };

        for (int block = 0; block < 2; ++block)
        {
            const int start = block * blockLength;
            for (int i = 0; i < blockLength; ++i)
            {
                for (int b = 0; b < 3; ++b)
                    for (int channel = 0; channel < 2; ++channel)
                        rig.bands[(std::size_t) b].getChannel (channel)[i] =
                            noise[b][channel][(std::size_t) (start + i)];
                rig.lowPosition[i] = position (c.lowMoves, 0.3f, start + i);
                rig.highPosition[i] = position (c.highMoves, 0.7f, start + i);
            }
            for (auto& band : rig.bands)
                band.setVarying (true);
            rig.lowPosition.setVarying (c.lowMoves);
            rig.highPosition.setVarying (c.highMoves);
            split.beginRun();
            split.processMode1 (blockLength);
            split.endRun();

            ASSERT_TRUE (rig.audio.isVarying());
            for (int i = 0; i < blockLength; ++i)
                for (int channel = 0; channel < 2; ++channel)
                {
                    const float lowPosition = position (c.lowMoves, 0.3f, start + i);
                    const float highPosition = position (c.highMoves, 0.7f, start + i);
                    float sum = 0.0f;
                    for (int b = 0; b < 3; ++b)
                    {
                        const float x = noise[b][channel][(std::size_t) (start + i)];
                        const float expected =
                            plain[b][1].process (channel, plain[b][0].process (channel, x, lowPosition), highPosition);
                        ASSERT_EQ (rig.bands[(std::size_t) b].getChannel (channel)[i], expected)
                            << "band " << b << ", block " << block << " at " << i;
                        if (! c.solo || (int) c.selected == b)
                            sum += expected;
                    }
                    ASSERT_EQ (rig.audio.getChannel (channel)[i], sum) << "block " << block << " at " << i;
                }
        }
    }
}
