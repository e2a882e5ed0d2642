#include "engine/AllPorts.h"
#include "model/AllFlexerStates.h"
#include "model/FlexerBandStateBase.h"

#include <gtest/gtest.h>

namespace
{
/** The sixteen module states in module id order, as the plug-in state lists them, and a port set over them. */
struct PortSetFixture : public ::testing::Test
{
    FlexerStateBase::OwnerList owners;
    TimeFlexerState time{ &owners };
    CrushFlexerState crush{ &owners };
    FilterFlexerState filter{ &owners };
    PanFlexerState pan{ &owners };
    ReverbFlexerState reverb{ &owners };
    VolumeFlexerState volume{ &owners };
    DelayFlexerState delay{ &owners };
    WidthFlexerState width{ &owners };
    NoiseFlexerState noise{ &owners };
    DriveFlexerState drive{ &owners };
    DynamicsFlexerState dynamics{ &owners };
    LiquidFlexerState liquid{ &owners };
    OscilloscopeFlexerState oscilloscope{ &owners };
    ShiftFlexerState shift{ &owners };
    LimiterFlexerState limiter{ &owners };
    PitchFlexerState pitch{ &owners };
    FloatState masterMix{ 1.0f };
    std::unique_ptr<AllPorts> ports;

    void SetUp() override
    {
        std::array<FlexerStateBase*, numFlexerIds> states{};
        for (size_t i = 0; i < owners.size() && i < states.size(); ++i)
            states[i] = owners[i];
        ports = std::make_unique<AllPorts> (states, masterMix);
    }
};
} // namespace

TEST_F (PortSetFixture, EveryModuleKindHasItsPortSetAlsoThoseNotOffered)
{
    ASSERT_EQ (owners.size(), static_cast<size_t> (numFlexerIds));
    for (int id = 0; id < numFlexerIds; ++id)
    {
        auto* set = ports->getModulePorts (id);
        ASSERT_NE (set, nullptr) << id;
        EXPECT_EQ (set->flexerId, id);
        EXPECT_EQ (set->bandProvider, set);
        // Every band carries one lane per section row of the module, whatever the band split.
        const auto rows = getFlexerConfig (static_cast<FlexerId> (id)).sections.size();
        for (int band = 0; band < 3; ++band)
            EXPECT_EQ (set->band (band).sections.size(), rows) << id << " band " << band;
    }
    EXPECT_EQ (ports->getModulePorts (16), nullptr);
    EXPECT_EQ (ports->getModulePorts (-1), nullptr);
}

TEST_F (PortSetFixture, LanesFollowTheirSectionsAndEnvelopeSectionsCarryTheirFollowerSettings)
{
    // Volume: one plain section; Crush: two envelope sections; Delay: two envelope sections and a plain one.
    auto& volumeBand = ports->getModulePorts (VolumeFlexerId)->band (0);
    ASSERT_EQ (volumeBand.sections.size(), 1u);
    EXPECT_EQ (volumeBand.sections[0]->getEnvelopePorts(), nullptr);
    EXPECT_EQ (volumeBand.sections[0]->waveData,
               &volume.getBandState (Defs::Band (0))->getSection (0)->lfo.waveData.getData());

    auto& crushBand = ports->getModulePorts (CrushFlexerId)->band (2);
    ASSERT_EQ (crushBand.sections.size(), 2u);
    for (auto* lanes : crushBand.sections)
    {
        auto* envelope = lanes->getEnvelopePorts();
        ASSERT_NE (envelope, nullptr);
        EXPECT_NE (envelope[0].source, nullptr);
        EXPECT_FALSE (lanes->lane.isVarying());
    }

    auto& delayBand = ports->getModulePorts (DelayFlexerId)->band (1);
    ASSERT_EQ (delayBand.sections.size(), 3u);
    EXPECT_NE (delayBand.sections[0]->getEnvelopePorts(), nullptr);
    EXPECT_EQ (delayBand.sections[2]->getEnvelopePorts(), nullptr);
}

TEST_F (PortSetFixture, SharedPortsAndModuleExtrasAreLaidOutOnce)
{
    for (int port = AllPorts::inputPort; port < AllPorts::numStereoPorts; ++port)
        EXPECT_EQ (ports->getStereoPort (port).isVarying(), port <= AllPorts::chainPort) << port;

    auto* volumeSet = ports->getModulePorts (VolumeFlexerId);
    auto* crushSet = ports->getModulePorts (CrushFlexerId);
    EXPECT_EQ (volumeSet->moduleBuffers[0], &ports->getStereoPort (AllPorts::moduleDryPort));
    EXPECT_EQ (volumeSet->moduleBuffers[2], crushSet->moduleBuffers[2]);
    EXPECT_EQ (volumeSet->bandBuffers, ports->getBandBuffersA().data());
    EXPECT_EQ (volumeSet->smoothedBuffer, &ports->getMasterMixPort().buffer);
    EXPECT_EQ (ports->getMasterMixPort().source, &masterMix);
    EXPECT_EQ (volumeSet->bandMixPorts[1].source, &volume.getBandState (Defs::Band (1))->mix);

    EXPECT_EQ (ports->getModulePorts (TimeFlexerId)->extraMonoPorts.size(), 1u);
    EXPECT_EQ (ports->getModulePorts (DelayFlexerId)->extraMonoPorts.size(), 1u);
    EXPECT_EQ (ports->getModulePorts (DelayFlexerId)->extraStereoPorts.size(), 2u);
    EXPECT_TRUE (volumeSet->extraMonoPorts.empty());
}

TEST_F (PortSetFixture, EveryBandHasTheParameterPortsOfItsModuleFollowingItsBandValues)
{
    struct Case
    {
        FlexerId id;
        std::vector<const char*> keys;
    };
    const Case cases[] = {
        { TimeFlexerId, {} },
        { CrushFlexerId, { "jitter", "bitsDcOffset", "treble" } },
        { FilterFlexerId, { "stereoOffset" } },
        { PanFlexerId, { "haasMix" } },
        { ReverbFlexerId, { "width" } },
        { VolumeFlexerId, { "gain" } },
        { DelayFlexerId, { "feedbackLp", "feedbackHp" } },
        { WidthFlexerId, {} },
        { NoiseFlexerId, { "gain", "hpCutoff", "lpCutoff" } },
        { DriveFlexerId, { "push", "grip", "inputGain", "outputGain", "accent", "tone" } },
        { DynamicsFlexerId, {} },
        { LiquidFlexerId, { "stereoOffset" } },
        { OscilloscopeFlexerId, {} },
        { ShiftFlexerId, { "spread" } },
        { LimiterFlexerId, { "threshold" } },
        { PitchFlexerId, { "grainSizeCyclic" } },
    };

    for (const auto& c : cases)
        for (int band = 0; band < 3; ++band)
        {
            const auto& lanes = ports->getModulePorts (c.id)->band (band);
            ASSERT_EQ (lanes.parameters.size(), c.keys.size()) << c.id;
            for (size_t i = 0; i < c.keys.size(); ++i)
            {
                auto* port = lanes.findParameter (c.keys[i]);
                ASSERT_EQ (port, lanes.parameters[i].get()) << c.id << " " << c.keys[i];
                ASSERT_NE (port->source, nullptr);
                EXPECT_FALSE (port->buffer.isVarying());
            }
            EXPECT_EQ (lanes.findParameter ("noSuchValue"), nullptr);
        }

    // Ports follow the very values of their bands, also in a band the split leaves empty.
    EXPECT_EQ (ports->getModulePorts (VolumeFlexerId)->band (0).findParameter ("gain")->source,
               &volume.getBand (Defs::Band::low)->gain);
    EXPECT_EQ (ports->getModulePorts (DriveFlexerId)->band (2).findParameter ("tone")->source,
               &drive.getBand (Defs::Band::high)->tone);
    EXPECT_EQ (ports->getModulePorts (PitchFlexerId)->band (1).findParameter ("grainSizeCyclic")->source,
               &pitch.getBand (Defs::Band::mid)->grainSizeCyclic);

    // Filter's resonance safety, drive and clipping curve are read from the state: references, no buffers.
    const auto& filterBand = ports->getModulePorts (FilterFlexerId)->band (1);
    EXPECT_EQ (filterBand.findStateReference ("safeResonance"), &filter.getBand (Defs::Band::mid)->safeResonance);
    EXPECT_EQ (filterBand.findStateReference ("drive"), &filter.getBand (Defs::Band::mid)->drive);
    EXPECT_EQ (filterBand.findStateReference ("clippingCurve"), &filter.getBand (Defs::Band::mid)->clippingCurve);
    EXPECT_EQ (filterBand.findParameter ("drive"), nullptr);
}
