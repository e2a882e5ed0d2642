#include "modules/dynamics/DynamicsFlexerProcessor.h"
#include "engine/AllPorts.h"
#include "engine/Flexers.h"
#include "model/DynamicsFlexerState.h"

#include "support/engine/ProductTestInstance.h"

#include <gtest/gtest.h>

namespace
{
DynamicsFlexerBandState& dynamicsBand (PluginState& state, int band)
{
    return *static_cast<DynamicsFlexerState*> (state.getFlexerState (DynamicsFlexerId))
                ->getBand (static_cast<Defs::Band> (band));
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
        for (auto* state : { &instance.message(), &instance.audio() })
        {
            ProductTestInstance::showOnly (*state, DynamicsFlexerId);
            auto& module = *state->getFlexerState (DynamicsFlexerId);
            module.split.lowFrequencyParameter.set (0.0f);
            module.split.highFrequencyParameter.set (1.0f);
            for (int band = 0; band < 3; ++band)
            {
                auto& b = dynamicsBand (*state, band);
                b.mix.set (1.0f);
                b.dynamics.lfo.wave.setPointValues ({ { 0, 1.0f, WavePoint::soft } });
                auto& follower = b.dynamics.envelopeFollower;
                follower.active.set (c.active);
                follower.autoMakeup.set (c.autoMakeup);
                follower.useSidechain.set (c.useSidechain);
                follower.threshold.set (c.threshold);
                follower.amount.set (c.amount);
                follower.attack.set (c.attack);
                follower.makeup.set (c.makeup);
            }
        }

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
