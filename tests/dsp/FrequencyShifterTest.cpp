#include "dsp/FrequencyShifterStereo.h"
#include "dsp/HalfBandAllpassDesign.h"

#include "DspTestRoot.h"
#include "dsp/TransportInputs.h"
#include "model/ModuleDefs.h"
#include "model/ModuleEnumTraits.h"
#include "state/IntBasedState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
std::vector<double> design (int n)
{
    std::vector<double> out ((std::size_t) n);
    designHalfBandAllpassCoefficients (out.data(), n);
    return out;
}

/** The amplitude of a Hann-windowed signal at one frequency (Goertzel), scaled so a full-scale sine reads 1. */
double amplitudeAt (const std::vector<float>& signal, double hz, double rate)
{
    const auto n = signal.size();
    const double w = 2.0 * juce::MathConstants<double>::pi * hz / rate;
    double re = 0.0, im = 0.0, windowSum = 0.0;
    for (std::size_t i = 0; i < n; ++i)
    {
        const double window = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * (double) i / (double) n);
        re += window * signal[i] * std::cos (w * (double) i);
        im -= window * signal[i] * std::sin (w * (double) i);
        windowSum += window;
    }
    return 2.0 * std::sqrt (re * re + im * im) / windowSum;
}

/** One engine of N stages on a band buffer, with its shift range and lane, at a fixed rate. */
template <int N>
struct ShifterRig
{
    TransportInputs transport;
    StereoPort band;
    MonoPort lane;
    EnumState<Defs::FrequencyShifterShiftRange> range{ Defs::FrequencyShifterShiftRange::hundredHz };
    std::unique_ptr<FrequencyShifterStereo<N>> engine;

    explicit ShifterRig (double rate = 44100.0)
    {
        transport.sampleRate = rate;
        lane.setConstant (0.5f);
        FrequencyShifterInputs inputs;
        inputs.shiftRange = &range;
        inputs.shiftLane = &lane;
        engine = std::make_unique<FrequencyShifterStereo<N>> (testRoot(), &band, inputs, transport, nullptr);
    }

    /** A sine of `hz` on both channels through the engine; returns the left output. */
    std::vector<float> shiftSine (double hz, int length)
    {
        std::vector<float> out;
        for (int start = 0; start < length; start += maxBlockSize)
        {
            const int n = std::min (maxBlockSize, length - start);
            for (int i = 0; i < n; ++i)
                band.getChannel (0)[i] = band.getChannel (1)[i] = (float) std::sin (
                    2.0 * juce::MathConstants<double>::pi * hz * (double) (start + i) / transport.sampleRate);
            band.setVarying (true);
            engine->process (n);
            out.insert (out.end(), band.getChannel (0), band.getChannel (0) + n);
        }
        return out;
    }
};
} // namespace

TEST (HalfBandAllpassDesign, CoefficientsFollowTheEllipticDesign)
{
    const auto four = design (4);
    const double expected[] = { 0.031106, 0.132524, 0.333416, 0.704149 };
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR (four[(std::size_t) i], expected[i], 5e-7) << i;

    const auto eight = design (8);
    EXPECT_NEAR (eight.front(), 0.00859, 1e-5);
    EXPECT_NEAR (eight.back(), 0.8311, 1e-4);
    const auto sixteen = design (16);
    EXPECT_NEAR (sixteen.front(), 0.00227, 1e-5);
    EXPECT_NEAR (sixteen.back(), 0.909, 1e-3);

    for (int n : { 1, 4, 8, 16, 32, 64, 128, 256 })
    {
        SCOPED_TRACE (n);
        const auto a = design (n);
        const auto b = design (n);
        EXPECT_EQ (std::memcmp (a.data(), b.data(), a.size() * sizeof (double)), 0) << "bit-identical";
        for (std::size_t i = 0; i < a.size(); ++i)
        {
            EXPECT_GT (a[i], 0.0);
            EXPECT_LT (a[i], 1.0);
            if (i > 0)
                EXPECT_GT (a[i], a[i - 1]);
        }
    }
}

TEST (FrequencyShifter, AOneKilohertzSineShiftedBy100HertzHasOnePartialAt1100)
{
    // The "100 Hz" range with the lane at the top shifts up by 100 Hz. With 32 stages the image (900 Hz) and the
    // carrier (1 kHz) stay at least 60 dB below the shifted partial.
    ShifterRig<32> rig;
    rig.lane.setConstant (1.0f);
    const auto out = rig.shiftSine (1000.0, 3 * 44100);
    const std::vector<float> steady (out.begin() + 44100, out.end());
    const double partial = amplitudeAt (steady, 1100.0, 44100.0);
    EXPECT_NEAR (partial, 1.0, 0.02);
    EXPECT_LT (20.0 * std::log10 (amplitudeAt (steady, 900.0, 44100.0) / partial), -60.0);
    EXPECT_LT (20.0 * std::log10 (amplitudeAt (steady, 1000.0, 44100.0) / partial), -60.0);

    // The lane at the bottom shifts down.
    ShifterRig<32> down;
    down.lane.setConstant (0.0f);
    const auto lowered = down.shiftSine (1000.0, 3 * 44100);
    const std::vector<float> steadyDown (lowered.begin() + 44100, lowered.end());
    EXPECT_NEAR (amplitudeAt (steadyDown, 900.0, 44100.0), 1.0, 0.02);
}

TEST (FrequencyShifter, ShiftFrequenciesFollowTheRangeAndTheLane)
{
    struct Case
    {
        int range;
        float lane;
        double tempo;
        double hz;
    };
    const Case cases[] = {
        { 0, 1.0f, 120.0, 1.0 }, { 1, 0.0f, 120.0, -10.0 },   { 2, 0.75f, 120.0, 50.0 },
        { 3, 0.5f, 120.0, 0.0 }, { 4, 1.0f, 120.0, 18000.0 }, { 5, 1.0f, 120.0, 0.5 }, // one cycle per bar
        { 6, 1.0f, 120.0, 2.0 }, { 7, 1.0f, 90.0, 6.0 },      { 8, 1.0f, 120.0, 0.0 },
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (FrequencyShifterEngine::shiftHertz (c.range, c.lane, c.tempo), c.hz) << c.range;
}

TEST (FrequencyShifter, RingsAreSizedForThreeSecondsAtEveryRate)
{
    ShifterRig<4> rig;
    for (int c = 0; c < 2; ++c)
    {
        EXPECT_EQ (rig.engine->getRing (c).capacity, 262144);
        EXPECT_EQ (rig.engine->getRing (c).mask, 262143);
    }
    rig.engine->sampleRateChanged (96000.0);
    EXPECT_EQ (rig.engine->getRing (0).capacity, 524288);
    EXPECT_EQ (rig.engine->getRing (0).writeIndex, 0);
    rig.engine->sampleRateChanged (192000.0);
    EXPECT_EQ (rig.engine->getRing (1).capacity, 1048576);

    // The same rate again keeps the blocks, zeroed.
    const float* block = rig.engine->getRing (0).data.data();
    rig.engine->sampleRateChanged (192000.0);
    EXPECT_EQ (rig.engine->getRing (0).data.data(), block);
    EXPECT_EQ (rig.engine->getRing (0).data.data()[1000], 0.0f);
}

TEST (FrequencyShifter, NetworksHoldTheDesignAndResetClearsOnlyTheMemories)
{
    ShifterRig<4> four;
    const auto n4 = design (4);
    for (int c = 0; c < 2; ++c)
    {
        const auto main = four.engine->getMainCoefficients (c);
        const auto small = four.engine->getSmallCoefficients (c);
        ASSERT_EQ (main.size(), 4u);
        ASSERT_EQ (small.size(), 4u);
        for (std::size_t i = 0; i < 4; ++i)
        {
            EXPECT_EQ (main[i], (float) n4[i]);
            EXPECT_EQ (small[i], (float) n4[i]);
        }
    }
    ShifterRig<256> wide;
    EXPECT_EQ (wide.engine->getMainCoefficients (0).size(), 256u);
    EXPECT_EQ (wide.engine->getSmallCoefficients (1).size(), 8u);
    EXPECT_EQ (wide.engine->getSmallCoefficients (1).back(), (float) design (8).back());

    four.lane.setConstant (0.9f);
    four.shiftSine (440.0, 1000);
    EXPECT_FALSE (four.engine->networksAreClear());
    EXPECT_NE (four.engine->getPhases()[0], 0.0);
    four.engine->reset();
    EXPECT_TRUE (four.engine->networksAreClear());
    EXPECT_EQ (four.engine->getPhases()[0], 0.0);
    EXPECT_EQ (four.engine->getPhases()[1], 0.0);
    EXPECT_EQ (four.engine->getMainCoefficients (0)[3], (float) n4[3]);
}
