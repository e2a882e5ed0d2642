#include "modules/dynamics/DynamicsFlexerProcessor.h"
#include "engine/AllPorts.h"
#include "engine/Flexers.h"
#include "model/DynamicsFlexerState.h"

#include "support/engine/ModuleTestHelpers.h"
#include "support/engine/ProductTestInstance.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
DynamicsFlexerBandState& dynamicsBand (PluginState& state, int band)
{
    return *static_cast<DynamicsFlexerState*> (state.getFlexerState (DynamicsFlexerId))
                ->getBand (static_cast<Defs::Band> (band));
}

/** Dynamics alone in both state trees, its whole signal in the mid band, every band fully wet with its lane held at
    1, and each band's follower set up by `setUp`. */
template <typename SetUp>
void setUpEveryFollower (ProductTestInstance& instance, SetUp&& setUp)
{
    ModuleTestHelpers::showAlone (instance, DynamicsFlexerId, 0.0f, 1.0f);
    for (auto* state : { &instance.message(), &instance.audio() })
        for (int band = 0; band < 3; ++band)
        {
            auto& b = dynamicsBand (*state, band);
            b.mix.set (1.0f);
            b.dynamics.lfo.wave.setPointValues ({ { 0, 1.0f, WavePoint::soft } });
            setUp (b.dynamics.envelopeFollower);
        }
}

struct MakeupCase
{
    bool active;
    bool autoMakeup;
    bool useSidechain;
    float threshold;
    float amount;
    float attack;
    float makeup;
    double expectedDecibels;
};
} // namespace

TEST (DynamicsFlexerProcessor, MakeupGainThroughTheProduct)
{
    // Input at -60 dBFS sits at the -60 dB threshold, so the compressor itself takes nothing away: what the band
    // gains over the drawn gain is the makeup alone.
    const MakeupCase cases[] = {
        { true, true, false, 0.0f, 0.01f, 0.0f, 0.5f, 0.75 * 0.99 * 60.0 },      // 44.55 dB at 100:1, attack 0
        { true, true, false, 0.0f, 0.0f, 0.0f, 0.5f, 0.75 * 0.99 * 60.0 },       // the ratio stops at 100:1
        { true, true, true, 0.0f, 0.01f, 0.0f, 0.5f, 0.0 },                      // sidechain: manual makeup only
        { true, true, false, 1.0f, 0.01f, 0.0f, 0.75f, 12.0 },                   // threshold 0 dB: manual only
        { true, true, false, 0.0f, 0.5f, 0.5f, 0.5f, 0.75 * 0.5 * 60.0 * 0.25 }, // 2:1, slower attack
        { true, false, false, 0.0f, 0.01f, 0.0f, 0.25f, -12.0 },                 // manual makeup
        { false, true, false, 0.0f, 0.01f, 0.0f, 1.0f, 0.0 },                    // inactive: the lane alone
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.expectedDecibels);
        ProductTestInstance instance;
        auto* flexers = instance.processor->getServiceProvider().getService<Flexers> (ServiceDomain::shared);
        ASSERT_NE (dynamic_cast<DynamicsFlexerProcessor*> (flexers->get (DynamicsFlexerId)), nullptr);
        setUpEveryFollower (instance,
                            [&c] (auto& follower)
                            {
                                follower.active.set (c.active);
                                follower.autoMakeup.set (c.autoMakeup);
                                follower.useSidechain.set (c.useSidechain);
                                follower.threshold.set (c.threshold);
                                follower.amount.set (c.amount);
                                follower.attack.set (c.attack);
                                follower.makeup.set (c.makeup);
                            });

        juce::MidiBuffer midi;
        juce::AudioBuffer<float> buffer (2, 512);
        for (int block = 0; block < 150; ++block) // the settings glide at about 11.5 Hz
        {
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.001f, 512);
            instance.processor->processBlock (buffer, midi);
        }
        auto* ports = static_cast<AllPorts*> (
            instance.processor->getServiceProvider().getService<AllPortsBase> (ServiceDomain::audio));
        const auto& lane = ports->getModulePorts (DynamicsFlexerId)->band (1).sections[0]->lane;
        // The band's follower rewrites the lane; what the band gains beyond the lane is the makeup.
        const float last = lane.isVarying() ? lane[511] : lane[0];
        ASSERT_GT (last, 0.01f);
        const double gain = buffer.getSample (0, 511) / 0.001 / last;
        EXPECT_NEAR (20.0 * std::log10 (gain) * (6.0 / (20.0 * std::log10 (2.0))), c.expectedDecibels, 0.02)
            << "the makeup runs on a scale of 6 dB per doubling";
        EXPECT_FLOAT_EQ (buffer.getSample (0, 511), buffer.getSample (1, 511));
    }
}

TEST (DynamicsFlexerProcessor, ClearingTheTailEmptiesTheFollowersHoldWindows)
{
    // A loud passage under a long hold, then quiet input: the hold keeps the gain reduction for up to half a second,
    // unless the module's tail is cleared (as when the module leaves the chain), which empties the hold windows so
    // that the reduction releases at once.
    float laneLoud[2] = {}, laneAfter[2] = {};
    for (bool clear : { false, true })
    {
        ProductTestInstance instance ({}, 48000.0);
        setUpEveryFollower (instance,
                            [] (auto& follower)
                            {
                                follower.active.set (true);
                                follower.threshold.set (0.0f);
                                follower.amount.set (0.01f);
                                follower.attack.set (0.0f);
                                follower.hold.set (1.0f);
                                follower.release.set (0.0f);
                                follower.autoRelease.set (false);
                            });
        auto* processor = dynamic_cast<DynamicsFlexerProcessor*> (instance.processor->getServiceProvider()
                                                                      .getService<Flexers> (ServiceDomain::shared)
                                                                      ->get (DynamicsFlexerId));
        ASSERT_NE (processor, nullptr);
        auto* ports = static_cast<AllPorts*> (
            instance.processor->getServiceProvider().getService<AllPortsBase> (ServiceDomain::audio));
        const auto& lane = ports->getModulePorts (DynamicsFlexerId)->band (1).sections[0]->lane;

        juce::MidiBuffer midi;
        juce::AudioBuffer<float> buffer (2, 512);
        int sample = 0;
        const auto run = [&] (float level, int blocks)
        {
            for (int block = 0; block < blocks; ++block)
            {
                for (int i = 0; i < 512; ++i, ++sample)
                    buffer.setSample (0, i, level * std::sin (0.13f * (float) sample)); // about 1 kHz
                buffer.copyFrom (1, 0, buffer, 0, 0, 512);
                instance.processor->processBlock (buffer, midi);
            }
        };
        run (0.5f, 150); // the settings glide at about 11.5 Hz
        laneLoud[clear ? 1 : 0] = lane.isVarying() ? lane[511] : lane[0];
        ASSERT_LT (laneLoud[clear ? 1 : 0], 0.5f) << "a loud input is reduced";
        if (clear)
            processor->clearTail();
        run (0.0f, 25); // about 0.27 s, within the hold of 0.5 s
        laneAfter[clear ? 1 : 0] = lane.isVarying() ? lane[511] : lane[0];
    }
    EXPECT_NEAR (laneAfter[0], laneLoud[0], 0.01f) << "the hold keeps the reduction";
    EXPECT_GT (laneAfter[1], 0.9f) << "an emptied hold window lets it release";
}
