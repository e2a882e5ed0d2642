#include "modules/limiter/LimiterFlexerModulation.h"
#include "dsp/ValueSmootherProcessor.h"
#include "engine/AllPorts.h"
#include "engine/FlexerParameterCreator.h"
#include "engine/Flexers.h"
#include "engine/OscilloscopeProcessor.h"
#include "engine/ParameterTestStates.h"
#include "engine/SharedObjects.h"
#include "model/LimiterFlexerState.h"

#include "HiddenModuleRig.h"

#include "support/engine/ProductTestInstance.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
/** One Limiter band on its own: a band buffer, a threshold port and the band's settings, at 48 kHz. */
struct LimiterBandRig
{
    ServiceProvider services;
    AudioNode root{ services };
    LimiterFlexerBandState state;
    StereoPort band;
    MonoPort threshold;
    std::unique_ptr<LimiterFlexerModulation> client;

    LimiterBandRig()
    {
        state.lookahead.set (0.5f);
        threshold.setConstant (1.0f);
        client = std::make_unique<LimiterFlexerModulation> (&root, &band, &threshold, state, nullptr, 48000.0);
    }
};
} // namespace

TEST (LimiterFlexerModulation, ThresholdBecomesALinearCeilingAtSixDecibelsPerDoubling)
{
    LimiterBandRig rig;
    for (auto [t, gain] : { std::pair{ 1.0f, 1.0f }, { 0.0f, 0.0009765625f }, { 0.5f, 0.03125f } })
    {
        rig.threshold.setConstant (t);
        rig.band.setConstant (0.0f);
        rig.client->process (64);
        EXPECT_FALSE (rig.client->getThresholdGain().isVarying());
        EXPECT_FLOAT_EQ (rig.client->getThresholdGain()[0], gain) << t;
    }

    for (int i = 0; i < 100; ++i)
        rig.threshold[i] = (float) i / 99.0f;
    rig.threshold.setVarying (true);
    rig.client->process (100);
    const auto& gains = rig.client->getThresholdGain();
    ASSERT_TRUE (gains.isVarying());
    EXPECT_FLOAT_EQ (gains[0], 0.0009765625f);
    EXPECT_FLOAT_EQ (gains[99], 1.0f);
    EXPECT_NEAR (gains[50], std::exp2 ((60.0f * 50.0f / 99.0f - 60.0f) / 6.0f), 1e-6f);
}

TEST (LimiterFlexerModulation, LoudBandStaysUnderTheThresholdAndQuietBandPasses)
{
    for (auto [amplitude, limited] : { std::pair{ 0.5f, true }, { 0.01f, false } })
    {
        SCOPED_TRACE (amplitude);
        LimiterBandRig rig;
        rig.threshold.setConstant (0.5f); // ceiling 2^-5
        float peak = 0.0f;
        for (int block = 0; block < 40; ++block)
        {
            for (int i = 0; i < 512; ++i)
                rig.band.getChannel (0)[i] = rig.band.getChannel (1)[i] =
                    amplitude * std::sin (0.03f * (float) (block * 512 + i));
            rig.band.setVarying (true);
            rig.client->process (512);
            if (block >= 10)
                peak = std::max (peak, juce::FloatVectorOperations::findMaximum (rig.band.getChannel (0), 512));
        }
        if (limited)
            EXPECT_LE (peak, 0.03125f * 1.001f);
        else
            EXPECT_NEAR (peak, 0.01f, 1e-4f) << "below the ceiling the band passes unchanged (only late)";
    }
}

TEST (LimiterFlexerModulation, TheProductBuildsNoLimiterAndNoLimiterParameters)
{
    ProductTestInstance instance;
    auto* flexers = instance.processor->getServiceProvider().getService<Flexers> (ServiceDomain::shared);
    EXPECT_EQ (flexers->get (LimiterFlexerId), nullptr);
    EXPECT_EQ (instance.findParameter ("Limiter Low Threshold"), nullptr);
}

TEST (LimiterFlexerModulation, TheThresholdParameterGlidesIntoEachBandsPort)
{
    ParameterTestStates states;
    ParameterTestHost host;
    auto& limiter = states.module<LimiterFlexerState> (LimiterFlexerId);
    StereoPort moduleBuffers[3], bands[3], secondHalf[3];
    MonoPort smoothed;
    FlexerPorts::SharedPorts shared{ { &moduleBuffers[0], &moduleBuffers[1], &moduleBuffers[2] },
                                     &smoothed,
                                     bands,
                                     secondHalf,
                                     nullptr };
    ModulePorts ports (shared, limiter, LimiterFlexerId);
    ServiceProvider services;
    AudioNode root{ services };
    ValueSmootherProcessor smoothers (&root, 48000.0);
    FlexerParameterCreator creator (host.handler, limiter, &smoothers, &ports);
    declareFlexerParameters (LimiterFlexerId, creator);

    for (auto band : { Defs::Band::low, Defs::Band::mid, Defs::Band::high })
    {
        SCOPED_TRACE ((int) band);
        const auto name = "Limiter "
                          + juce::String (band == Defs::Band::low   ? "Low"
                                          : band == Defs::Band::mid ? "Mid"
                                                                    : "High")
                          + " Threshold";
        bool found = false;
        for (int i = 0; i < host.handler.getCount(); ++i)
            found = found || host.handler.getParameter (i)->getName (100) == name;
        EXPECT_TRUE (found) << name;

        auto& port = ports.getParameterPort ((int) band, "threshold")->buffer;
        smoothers.process (512);
        ASSERT_FLOAT_EQ (port[0], 1.0f) << "starts at the state's value";
        limiter.getBand (band)->threshold.set (0.5f);
        smoothers.process (512);
        ASSERT_TRUE (port.isVarying()) << "a glide, not a jump";
        EXPECT_LT (port[511], port[0]);
        // Three one-pole stages at about 11.46 Hz cover about 4 % of the step in one block at 48 kHz (a 50 Hz
        // smoother would cover about 64 %).
        EXPECT_GT (port[511], 1.0f - 0.1f * 0.5f) << "a slow glide";
        for (int block = 0; block < 20; ++block)
            smoothers.process (512);
        EXPECT_NEAR (port.isVarying() ? port[511] : port[0], 0.5f, 1.0e-4f);
    }
}

TEST (LimiterFlexerModulation, TheBandOnScreenDrawsTheGainItAppliedInTheModulationTrace)
{
    // A loud sine under the lowest threshold: the limiter pulls the gain far below 1, and while the Limiter's section
    // is selected the band on screen writes that gain into the oscilloscope's modulation trace (trace 4).
    SharedObjects shared;
    BoolState editorOpen{ true };
    HiddenModuleRig<LimiterFlexerState> rig (
        LimiterFlexerId,
        [&] (FlexerTestRig<LimiterFlexerState>& r)
        {
            auto scope = std::make_unique<OscilloscopeProcessor> (&r.root(), editorOpen);
            for (auto& trace : shared.traces)
                scope->addLayer (trace);
            r.services.addService<OscilloscopeProcessor> (ServiceDomain::audio, std::move (scope));
        });
    std::vector<float> loud (4096);
    for (std::size_t i = 0; i < loud.size(); ++i)
        loud[i] = 0.9f * std::sin (0.05f * (float) i);

    const auto lowestInTrace4 = [&shared]
    {
        float lowest = 1.0f;
        for (int c = 0; c < OscilloscopeTrace::maxColumns; ++c)
            lowest = std::min (lowest, shared.traces[4].m_left[(size_t) c].min.load());
        return lowest;
    };

    // Another module's section on screen: the Limiter draws nothing.
    rig.access->selectedSection = SectionId{ VolumeFlexerId, 0 };
    for (auto& trace : shared.traces)
        trace.m_clear = false;
    rig.run (loud);
    EXPECT_EQ (shared.traces[4].m_writeHead.load(), 0);

    rig.access->selectedSection = SectionId{ LimiterFlexerId, 0 };
    rig.run (loud);
    EXPECT_GT (shared.traces[4].m_writeHead.load(), 0);
    EXPECT_LT (lowestInTrace4(), 0.5f);
}
