#include "BandChainTestRig.h"
#include "DspTestRoot.h"
#include "dsp/AbstractBandFollower.h"
#include "dsp/AbstractOscilloscopeProcessor.h"
#include "dsp/Bandsplit.h"

#include <gtest/gtest.h>

namespace
{
std::vector<float> bandChainImpulse (std::size_t length)
{
    std::vector<float> x (length, 0.0f);
    x[0] = 1.0f;
    return x;
}
} // namespace

TEST (BandChain, SixDbBandsSumBackToTheInputSampleForSample)
{
    BandChainTestRig rig;
    rig.build();
    const auto input = bandChainNoise (4096);
    // Odd chunk lengths: the crossover state carries over from chunk to chunk.
    const auto output = rig.run (input, 137);
    for (std::size_t i = 0; i < input.size(); ++i)
        ASSERT_NEAR (output[i], input[i], 1.0e-6f) << "sample " << i;
}

TEST (BandChain, SteeperSlopesSumToAFlatMagnitudeFrom20HzTo20kHz)
{
    const CrossoverFilterSlope slopes[][2] = {
        { CrossoverFilterSlope::dB12, CrossoverFilterSlope::dB12 },
        { CrossoverFilterSlope::dB24, CrossoverFilterSlope::dB24 },
        { CrossoverFilterSlope::dB6, CrossoverFilterSlope::dB24 },
        { CrossoverFilterSlope::dB24, CrossoverFilterSlope::dB12 },
        { CrossoverFilterSlope::dB12, CrossoverFilterSlope::dB6 },
    };
    for (const auto& pair : slopes)
    {
        BandChainTestRig rig;
        rig.lowSlope.set (pair[0]);
        rig.highSlope.set (pair[1]);
        rig.build();
        const auto response = rig.run (bandChainImpulse (16384));
        for (double f = 20.0; f <= 20000.0; f *= 1.1)
            ASSERT_NEAR (magnitudeDb (response, f, 48000.0), 0.0, 0.01)
                << "slopes " << (int) pair[0] << "/" << (int) pair[1] << " at " << f << " Hz";
    }
}

TEST (BandChain, SplitSwitchesAndSoloDecideWhichBandsRunAndSum)
{
    // Band gains 2, 3, 5 tell the bands apart: with one band present the output is that band's gain times the input.
    struct Case
    {
        const char* name;
        float low, high;
        bool lowMoving;
        Defs::Band selected;
        bool solo;
        float expectedGain;
        std::array<int, 3> runs;
        int effectiveBand;
    };
    const Case cases[] = {
        { "both splits off", 0.0f, 1.0f, false, Defs::Band::low, false, 3.0f, { 0, 1, 0 }, 1 },
        { "both off, solo low ignored", 0.0f, 1.0f, false, Defs::Band::low, true, 3.0f, { 0, 1, 0 }, 1 },
        { "low off, solo high", 0.0f, 0.7f, false, Defs::Band::high, true, -1.0f, { 0, 1, 1 }, 2 },
        { "low off, solo low gives silence", 0.0f, 0.7f, false, Defs::Band::low, true, 0.0f, { 0, 1, 1 }, 1 },
        { "moving low split counts as on", 0.0f, 1.0f, true, Defs::Band::mid, false, -1.0f, { 1, 1, 0 }, 1 },
    };
    for (const auto& c : cases)
    {
        BandChainTestRig rig;
        rig.gains = { 2.0f, 3.0f, 5.0f };
        rig.setSplits (c.low, c.high);
        if (c.lowMoving)
        {
            for (int i = 0; i < maxBlockSize; ++i)
                rig.lowPosition[i] = 0.3f;
            rig.lowPosition.setVarying (true);
        }
        rig.selectedBand.set (c.selected);
        rig.solo.set (c.solo);
        auto& chain = rig.build();
        chain.setShownInEditor (true);
        EXPECT_EQ (chain.getEffectiveBand(), c.effectiveBand) << c.name;

        const auto input = bandChainNoise (2048);
        const auto output = rig.run (input);
        for (int b = 0; b < 3; ++b)
            EXPECT_EQ (rig.clients[(std::size_t) b]->runs, c.runs[(std::size_t) b] * 4) << c.name << " band " << b;

        if (c.expectedGain >= 0.0f)
        {
            for (std::size_t i = 0; i < input.size(); ++i)
                ASSERT_NEAR (output[i], c.expectedGain * input[i], 1.0e-5f) << c.name << " sample " << i;
        }
    }
}

TEST (BandChain, SoloedHighBandIsTheHighBandAlone)
{
    // Low split off, high split on at 6 dB: the soloed high band is x minus the lowpassed x.
    BandChainTestRig rig;
    rig.setSplits (0.0f, 0.7f);
    rig.selectedBand.set (Defs::Band::high);
    rig.solo.set (true);
    rig.build();
    const auto input = bandChainNoise (2048);
    const auto soloed = rig.run (input);

    BandChainTestRig midRig;
    midRig.setSplits (0.0f, 0.7f);
    midRig.selectedBand.set (Defs::Band::mid);
    midRig.solo.set (true);
    midRig.build();
    const auto mid = midRig.run (input);
    for (std::size_t i = 0; i < input.size(); ++i)
        ASSERT_NEAR (soloed[i] + mid[i], input[i], 1.0e-5f);
}

TEST (BandChain, MixZeroGivesTheDryBandDelayedByTheClientLatency)
{
    BandChainTestRig rig;
    rig.setSplits (0.0f, 1.0f);
    rig.gains = { 4.0f, 4.0f, 4.0f };
    rig.latency = 37;
    for (auto& m : rig.mix)
        m.setConstant (0.0f);
    auto& chain = rig.build();
    EXPECT_EQ (chain.getLatency(), 37);
    const auto input = bandChainNoise (2000);
    const auto output = rig.run (input, 100);
    for (std::size_t i = 0; i < input.size(); ++i)
        ASSERT_FLOAT_EQ (output[i], i < 37 ? 0.0f : input[i - 37]) << "sample " << i;
}

TEST (BandChain, AFullyWetBandWithLatencyKeepsItsDryAlignedForWhenTheMixMoves)
{
    // Wet alone while the mix is 1; the dry that follows when it drops to 0 is the input 37 samples back from the
    // first sample on, without a gap of silence.
    BandChainTestRig rig;
    rig.setSplits (0.0f, 1.0f);
    rig.gains = { 4.0f, 4.0f, 4.0f };
    rig.latency = 37;
    rig.build();
    const auto input = bandChainNoise (1400);
    const std::vector<float> first (input.begin(), input.begin() + 700), second (input.begin() + 700, input.end());
    const auto wet = rig.run (first, 100);
    for (auto& m : rig.mix)
        m.setConstant (0.0f);
    const auto dry = rig.run (second, 100);
    for (std::size_t i = 0; i < first.size(); ++i)
        ASSERT_EQ (wet[i], i < 37 ? 0.0f : 4.0f * input[i - 37]) << "sample " << i;
    for (std::size_t i = 0; i < second.size(); ++i)
        ASSERT_EQ (dry[i], input[700 + i - 37]) << "sample " << 700 + i;
}

TEST (BandChain, MasterMixScalesEveryBandMixAndModesMixAsDefined)
{
    struct Case
    {
        DryWet::Mode mode;
        float bandMix, masterMix;
        float expectedGain; // of the output, with a band client of gain 3
    };
    const Case cases[] = {
        { DryWet::Mode::linear, 1.0f, 0.5f, 0.5f * 3.0f + 0.5f },
        { DryWet::Mode::linear, 1.0f, 1.0f, 3.0f },
        { DryWet::Mode::linear, 0.5f, 2.0f, 0.5f * 3.0f + 0.5f }, // a master mix above 1 leaves the band mix alone
        { DryWet::Mode::plateau, 0.5f, 1.0f, 3.0f + 1.0f },
        { DryWet::Mode::plateau, 1.0f, 0.5f, 3.0f + 1.0f },
        { DryWet::Mode::plateau, 0.25f, 1.0f, 0.5f * 3.0f + 1.0f },
        { DryWet::Mode::additive, 0.5f, 1.0f, 0.5f * 3.0f + 1.0f },
    };
    for (const auto& c : cases)
    {
        BandChainTestRig rig;
        rig.setSplits (0.0f, 1.0f);
        rig.gains = { 3.0f, 3.0f, 3.0f };
        for (auto& m : rig.mix)
            m.setConstant (c.bandMix);
        rig.masterMix.setConstant (c.masterMix);
        rig.build (c.mode);
        const auto input = bandChainNoise (600);
        const auto output = rig.run (input);
        for (std::size_t i = 0; i < input.size(); ++i)
            ASSERT_NEAR (output[i], c.expectedGain * input[i], 1.0e-5f)
                << "mode " << (int) c.mode << " mix " << c.bandMix << " master " << c.masterMix;
    }
}

TEST (BandChain, VaryingMasterMixIsAppliedSampleBySample)
{
    BandChainTestRig rig;
    rig.setSplits (0.0f, 1.0f);
    rig.gains = { 3.0f, 3.0f, 3.0f };
    for (int i = 0; i < maxBlockSize; ++i)
        rig.masterMix[i] = (float) i / 511.0f;
    rig.masterMix.setVarying (true);
    rig.build();
    const auto input = bandChainNoise (512);
    const auto output = rig.run (input);
    for (int i = 0; i < 512; ++i)
    {
        const float m = (float) i / 511.0f;
        ASSERT_NEAR (output[(std::size_t) i], input[(std::size_t) i] * (3.0f * m + 1.0f - m), 1.0e-5f);
    }
}

TEST (BandChain, SplitAfterProcessingRunsTheMidChainOnTheFullSignalButLeavesItOutWhenSoloed)
{
    BandChainTestRig rig;
    rig.gains = { 1.0f, 0.0f, 1.0f };
    rig.selectedBand.set (Defs::Band::low);
    rig.solo.set (true);
    rig.build (DryWet::Mode::linear, true);
    const auto input = bandChainNoise (1024);
    const auto soloLow = rig.run (input);
    EXPECT_EQ (rig.clients[1]->runs, 2);
    EXPECT_EQ (rig.clients[2]->runs, 2);
    // The mid band (gain 0) sees the full signal: its dry/wet leaves zero in the mid buffer.
    EXPECT_FLOAT_EQ (rig.bands[1].getChannel (0)[10], 0.0f);

    // Without solo all three bands take part; the band filters of a 6 dB pair in series are not complementary, so
    // compare with a low-band-only run instead: the soloed output is just the low band.
    BandChainTestRig lowOnly;
    lowOnly.gains = { 1.0f, 0.0f, 0.0f };
    lowOnly.build (DryWet::Mode::linear, true);
    const auto lowAlone = lowOnly.run (input);
    for (std::size_t i = 0; i < input.size(); ++i)
        ASSERT_NEAR (soloLow[i], lowAlone[i], 1.0e-6f);
    double energy = 0.0;
    for (auto x : soloLow)
        energy += (double) x * x;
    EXPECT_GT (energy, 1.0);
}

TEST (BandChain, ResetMakesEveryCrossoverFilterStartFromSilence)
{
    for (auto slope : { CrossoverFilterSlope::dB6, CrossoverFilterSlope::dB12, CrossoverFilterSlope::dB24 })
    {
        BandChainTestRig fresh;
        fresh.lowSlope.set (slope);
        fresh.highSlope.set (slope);
        fresh.build();
        const auto expected = fresh.run (bandChainImpulse (1024));

        BandChainTestRig used;
        used.lowSlope.set (slope);
        used.highSlope.set (slope);
        used.build();
        used.run (bandChainNoise (1024));
        used.chain->reset();
        const auto afterReset = used.run (bandChainImpulse (1024));
        for (std::size_t i = 0; i < expected.size(); ++i)
            ASSERT_FLOAT_EQ (afterReset[i], expected[i]) << "slope " << (int) slope << " sample " << i;
    }
}

TEST (BandChain, ConstantInputStaysExactWhenSplitsAreOff)
{
    BandChainTestRig rig;
    rig.setSplits (0.0f, 1.0f);
    rig.gains = { 1.0f, 2.0f, 1.0f };
    rig.build();
    rig.audio.setConstant (0.25f);
    rig.chain->process (64);
    EXPECT_FALSE (rig.audio.isVarying());
    EXPECT_FLOAT_EQ (rig.audio.getChannel (0)[0], 0.5f);

    // Two constant blocks are still mixed: at mix 0.25, a quarter of the processed 0.5 and three quarters of 0.25.
    rig.mix[1].setConstant (0.25f);
    rig.audio.setConstant (0.25f);
    rig.chain->process (64);
    EXPECT_FALSE (rig.audio.isVarying());
    EXPECT_FLOAT_EQ (rig.audio.getChannel (0)[0], 0.3125f);
    rig.mix[1].setConstant (1.0f);

    // With splits on a constant block is spelled out before the crossover reads it.
    rig.setSplits (0.3f, 0.7f);
    rig.audio.setConstant (0.25f);
    rig.chain->process (64);
    EXPECT_TRUE (rig.audio.isVarying());
}

TEST (Crossover, CoefficientsAreCappedNearHalfTheSampleRate)
{
    const float G = CrossoverFilter::onePoleCoefficient (1.0f, 32000.0f);
    const float g = std::tan (juce::MathConstants<float>::pi * 0.4999f);
    EXPECT_FLOAT_EQ (G, g / (1.0f + g));
    EXPECT_LT (CrossoverFilter::onePoleCoefficient (0.5f, 48000.0f), G);

    // The biquad stops at rate / 2.02: positions past it give the same coefficients.
    CrossoverFilter::Biquad a, b;
    a.setCoefficients (CrossoverFilter::Kind::lowpass, 1.0f, 32000.0);
    b.setCoefficients (CrossoverFilter::Kind::lowpass, 0.99f, 32000.0);
    EXPECT_FLOAT_EQ (a.b0, b.b0);
    EXPECT_FLOAT_EQ (a.a1, b.a1);
}

TEST (Crossover, SlopeChangeClearsTheStagesTheNewSlopeUses)
{
    // After a 24 dB run, switching to 6 dB must start stage 1 from silence: a fresh 6 dB filter gives the same output.
    BandChainTestRig rig;
    StereoPort& band = rig.bands[0];
    EnumState<CrossoverFilterSlope> slope{ CrossoverFilterSlope::dB6 };
    CrossoverFilter fresh (&rig.root,
                           rig.transport,
                           CrossoverFilter::Kind::lowpass,
                           { &slope, &rig.lowPosition, &band });
    const auto fill = [&band] (const std::vector<float>& x)
    {
        for (int i = 0; i < 256; ++i)
            band.getChannel (0)[i] = band.getChannel (1)[i] = x[(std::size_t) i];
        band.setVarying (true);
    };
    const auto impulse = bandChainImpulse (256);
    fill (impulse);
    fresh.process (256);
    const std::vector<float> expected (band.getChannel (0), band.getChannel (0) + 256);

    CrossoverFilter used (&rig.root,
                          rig.transport,
                          CrossoverFilter::Kind::lowpass,
                          { &slope, &rig.lowPosition, &band });
    fill (bandChainNoise (256));
    used.process (256); // 6 dB: stage 1 holds state
    slope.set (CrossoverFilterSlope::dB24);
    fill (bandChainNoise (256, 7));
    used.process (256);
    slope.set (CrossoverFilterSlope::dB6);
    fill (impulse);
    used.process (256);
    for (int i = 0; i < 256; ++i)
        ASSERT_FLOAT_EQ (band.getChannel (0)[i], expected[(std::size_t) i]);
}

TEST (Bandsplit, OnlyTheLowSplitLeavesTheHighBufferEqualToTheMidBuffer)
{
    BandChainTestRig rig;
    rig.setSplits (0.3f, 1.0f);
    Bandsplit split (&rig.root, rig.transport, rig.ports().splitPorts(), Bandsplit::Mode::split);
    const auto input = bandChainNoise (300);
    for (int i = 0; i < 300; ++i)
        rig.audio.getChannel (0)[i] = rig.audio.getChannel (1)[i] = input[(std::size_t) i];
    rig.audio.setVarying (true);
    split.beginRun();
    split.processMode0 (300);
    split.endRun();
    EXPECT_TRUE (split.hasRun (1));
    EXPECT_TRUE (split.hasRun (3));
    EXPECT_FALSE (split.hasRun (7));
    for (int i = 0; i < 300; ++i)
    {
        ASSERT_EQ (rig.bands[2].getChannel (0)[i], rig.bands[1].getChannel (0)[i]);
        ASSERT_NEAR (rig.bands[0].getChannel (0)[i] + rig.bands[1].getChannel (0)[i], input[(std::size_t) i], 1.0e-6f);
    }
}

TEST (Bandsplit, FilterAndSumWithSoloHighGivesTheFilteredHighBandAlone)
{
    BandChainTestRig rig;
    rig.selectedBand.set (Defs::Band::high);
    rig.solo.set (true);
    Bandsplit soloed (&rig.root, rig.transport, rig.ports().splitPorts(), Bandsplit::Mode::filterAndSum);
    BandChainTestRig plain;
    Bandsplit reference (&plain.root, plain.transport, plain.ports().splitPorts(), Bandsplit::Mode::filterAndSum);
    const auto input = bandChainNoise (256);
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 2; ++c)
        {
            rig.bands[0].getChannel (c)[i] = rig.bands[1].getChannel (c)[i] = 5.0f;
            rig.bands[2].getChannel (c)[i] = input[(std::size_t) i];
            plain.bands[0].getChannel (c)[i] = plain.bands[1].getChannel (c)[i] = 0.0f;
            plain.bands[2].getChannel (c)[i] = input[(std::size_t) i];
        }
    for (auto* port :
         { &rig.bands[0], &rig.bands[1], &rig.bands[2], &plain.bands[0], &plain.bands[1], &plain.bands[2] })
        port->setVarying (true);
    soloed.processMode1 (256);
    reference.processMode1 (256);
    for (int i = 0; i < 256; ++i)
        ASSERT_FLOAT_EQ (rig.audio.getChannel (0)[i], plain.audio.getChannel (0)[i]) << i;
}

TEST (Bandsplit, FilterAndSumWithNoSplitCopiesTheMidBand)
{
    BandChainTestRig rig;
    rig.setSplits (0.0f, 1.0f);
    Bandsplit split (&rig.root, rig.transport, rig.ports().splitPorts(), Bandsplit::Mode::filterAndSum);
    for (int i = 0; i < 64; ++i)
    {
        rig.bands[0].getChannel (0)[i] = 9.0f;
        rig.bands[1].getChannel (0)[i] = rig.bands[1].getChannel (1)[i] = (float) i;
    }
    rig.bands[1].setVarying (true);
    split.processMode1 (64);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ (rig.audio.getChannel (0)[i], (float) i);
}

namespace
{
/** Records what the taps write: the number of samples per layer and the last block's first left sample. */
struct RecordingOscilloscope final : AbstractOscilloscopeProcessor
{
    std::array<int, 3> samples{};
    std::array<float, 3> first{};
    void writePair (int layer, const float* left, const float*, int numSamples) noexcept override
    {
        samples[(std::size_t) layer] += numSamples;
        first[(std::size_t) layer] = left[0];
    }
};

/** Records the band input each follower call sees and whether the band client ran before it. */
struct RecordingFollower final : AbstractBandFollower
{
    std::array<int, 3> calls{};
    std::array<float, 3> firstInput{};
    std::array<GainBandClient*, 3> clients{};
    std::array<int, 3> clientRunsBefore{};
    int resets = 0;
    void processBand (int band, const StereoPort& input, int) noexcept override
    {
        ++calls[(std::size_t) band];
        firstInput[(std::size_t) band] = input.getChannel (0)[0];
        clientRunsBefore[(std::size_t) band] = clients[(std::size_t) band]->runs;
    }
    void reset() noexcept override { ++resets; }
};
} // namespace

TEST (BandChain, OnlyTheShownBandOfTheEditedModuleFeedsTheOscilloscopeWithItsLatencyAligned)
{
    auto oscilloscope = std::make_unique<RecordingOscilloscope>();
    auto* scope = oscilloscope.get();
    BandChainTestRig rig;
    rig.services.addService<AbstractOscilloscopeProcessor> (ServiceDomain::audio, std::move (oscilloscope));
    rig.setSplits (0.0f, 1.0f); // mid band only
    rig.gains = { 1.0f, 2.0f, 1.0f };
    rig.latency = 5;
    auto& chain = rig.build();
    EXPECT_TRUE (chain.getTap (1).hasLatencyDelays());

    std::vector<float> ramp (512);
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = 1.0f + (float) i;
    rig.side.setConstant (0.25f);

    chain.setShownInEditor (false);
    rig.run (ramp);
    EXPECT_EQ (scope->samples, (std::array<int, 3>{ 0, 0, 0 }));

    // The taps' delays run only while their band is shown: from the second shown block on, input and sidechain
    // are delayed by the client's 5 samples like the output, so the first written input sample is the one from 5
    // samples before the block.
    chain.setShownInEditor (true);
    rig.run (ramp);
    rig.run (ramp);
    EXPECT_EQ (scope->samples, (std::array<int, 3>{ 1024, 1024, 1024 }));
    EXPECT_FLOAT_EQ (scope->first[0], ramp[512 - 5]);
    EXPECT_FLOAT_EQ (scope->first[1], 2.0f * ramp[512 - 5]);
    EXPECT_FLOAT_EQ (scope->first[2], 0.25f);
}

TEST (BandChain, FollowerSlotSeesEachRunningBandsInputBeforeItsClient)
{
    BandChainTestRig rig;
    rig.setSplits (0.0f, 0.7f); // mid and high
    rig.gains = { 1.0f, 3.0f, 3.0f };
    RecordingFollower follower;
    auto ports = rig.ports();
    ports.follower = &follower;
    for (int b = 0; b < 3; ++b)
        rig.clients[(std::size_t) b] = std::make_unique<GainBandClient> (&rig.root, rig.bands[(std::size_t) b], 3.0f);
    MultibandDryWetKestrelon chain (
        &rig.root,
        rig.transport,
        ports,
        [&rig] (int b) -> AudioClient& { return *rig.clients[(std::size_t) b]; },
        DryWet::Mode::linear,
        true,
        false);
    for (int b = 0; b < 3; ++b)
        follower.clients[(std::size_t) b] = rig.clients[(std::size_t) b].get();

    rig.audio.setConstant (0.5f);
    rig.audio.expand (64);
    chain.process (64);
    EXPECT_EQ (follower.calls, (std::array<int, 3>{ 0, 1, 1 }));
    EXPECT_EQ (follower.clientRunsBefore, (std::array<int, 3>{ 0, 0, 0 }));
    EXPECT_NE (follower.firstInput[1], 1.5f); // the unprocessed band, not the client's output
    chain.reset();
    EXPECT_EQ (follower.resets, 1);
}

TEST (OscilloscopeTap, DelaysExistOnlyForAClientWithLatencyAndAConstantBandIsSpelledOutInPlace)
{
    /** A client whose latency can change after construction; it records whether its band was varying. */
    struct ShiftingLatencyClient final : AudioClient
    {
        ShiftingLatencyClient (const AudioNode* parent, StereoPort& band, bool latent)
            : AudioClient (parent, Ports{ &band })
            , latentAtStart (latent)
        {
        }
        void process (int) noexcept override { sawVarying = m_ports.audio->isVarying(); }
        bool hasLatency() const noexcept override { return latentAtStart; }
        int getMaxLatency() const noexcept override { return 8; }
        int getLatency() const noexcept override { return latency; }
        bool latentAtStart;
        int latency = 0;
        bool sawVarying = false;
    };

    RecordingOscilloscope scope;
    TransportInputs transport;
    transport.sampleRate = 48000.0;
    StereoPort band, side;
    std::vector<float> ramp (256);
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = 1.0f + (float) i;
    const auto feed = [&band, &ramp] (std::size_t start)
    {
        for (int i = 0; i < 64; ++i)
            band.getChannel (0)[i] = band.getChannel (1)[i] = ramp[start + (std::size_t) i];
        band.setVarying (true);
    };
    side.setConstant (0.0f);

    // No latency at construction: no delays, and later latency does not delay what is shown.
    ShiftingLatencyClient plain (testRoot(), band, false);
    OscilloscopeClient plainTap (testRoot(), band, &side, plain, &scope, 48000.0);
    EXPECT_FALSE (plainTap.hasLatencyDelays());
    plainTap.m_showInput = plainTap.m_showOutput = true;
    plain.latency = 5;
    feed (0);
    plainTap.process (64);
    feed (64);
    plainTap.process (64);
    EXPECT_FLOAT_EQ (scope.first[0], ramp[64]);

    // Latency at construction: a constant band is expanded in place before the delay, so the client sees a
    // varying block of the same value; the shown input is delayed by the client's current latency.
    ShiftingLatencyClient latent (testRoot(), band, true);
    OscilloscopeClient latentTap (testRoot(), band, &side, latent, &scope, 48000.0);
    EXPECT_TRUE (latentTap.hasLatencyDelays());
    latentTap.m_showInput = true;
    latent.latency = 5;
    band.setConstant (0.75f);
    latentTap.process (64);
    EXPECT_TRUE (latent.sawVarying);
    EXPECT_FLOAT_EQ (band.getChannel (1)[63], 0.75f);
    feed (0);
    latentTap.process (64);
    EXPECT_FLOAT_EQ (scope.first[0], 0.75f); // five samples back: the end of the constant block

    // A tap that is not shown writes nothing and leaves its delays as they are.
    const auto written = scope.samples;
    latentTap.m_showInput = latentTap.m_showOutput = false;
    feed (64);
    latentTap.process (64);
    EXPECT_EQ (scope.samples, written);
    latentTap.m_showInput = true;
    feed (128);
    latentTap.process (64);
    EXPECT_FLOAT_EQ (scope.first[0], ramp[64 - 5]) << "the delays stood still while the band was not shown";
}

TEST (BandChain, AFullyDryBandSkipsItsClientUnlessTheModuleRunsItWhenDry)
{
    struct Case
    {
        const char* what;
        bool runsWhenDry;
        float mix;
        bool mixVaries;
        float masterMix;
        int latency;
        bool runs;
    };
    const Case cases[] = {
        { "dry", false, 0.0f, false, 1.0f, 0, false },
        { "dry, run when dry", true, 0.0f, false, 1.0f, 0, true },
        { "partly wet", false, 0.25f, false, 1.0f, 0, true },
        { "mix moving through 0", false, 0.0f, true, 1.0f, 0, true },
        { "master mix 0", false, 1.0f, false, 0.0f, 0, false },
        { "dry with latency", false, 0.0f, false, 1.0f, 37, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        BandChainTestRig rig;
        rig.setSplits (0.0f, 1.0f);
        rig.gains = { 4.0f, 4.0f, 4.0f };
        rig.latency = c.latency;
        auto& mix = rig.mix[1];
        mix.setConstant (c.mix);
        if (c.mixVaries)
        {
            for (int i = 0; i < 512; ++i)
                mix[i] = c.mix;
            mix.setVarying (true);
        }
        rig.masterMix.setConstant (c.masterMix);
        rig.build (DryWet::Mode::linear, false, c.runsWhenDry);

        const auto input = bandChainNoise (1024);
        const auto output = rig.run (input);
        EXPECT_EQ (rig.clients[1]->runs > 0, c.runs);
        if (! c.runs)
            for (std::size_t i = 0; i < input.size(); ++i)
                ASSERT_EQ (output[i], input[i]) << "the dry band passes as it is, sample " << i;
    }

    // A skipped client starts again from a reset history once the band is no longer dry, and only then.
    BandChainTestRig rig;
    rig.setSplits (0.0f, 1.0f);
    rig.mix[1].setConstant (0.0f);
    rig.build (DryWet::Mode::linear, false, false);
    rig.run (bandChainNoise (1024));
    ASSERT_EQ (rig.clients[1]->runs, 0);
    rig.mix[1].setConstant (1.0f);
    rig.run (bandChainNoise (1024));
    EXPECT_EQ (rig.clients[1]->runs, 2);
    EXPECT_EQ (rig.clients[1]->resets, 1);
}
